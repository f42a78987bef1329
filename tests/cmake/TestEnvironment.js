// The test program's switches (CV_REQUIRE_CORPUS, CV_TEST_ROUNDS, CV_TEST_SEED)
// reach it from Node's environment: the runtime's own holds none of the host's.
Module['preRun'] = (Module['preRun'] || []).concat([function() {
  for (var name in process.env)
    if (name.startsWith('CV_')) ENV[name] = process.env[name];
}]);

// A library in the plug-in folder that exports no "CreatePlugin".

extern "C" __attribute__((visibility("default"))) int CvNotAPlugin() { return 1; }

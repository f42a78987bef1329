# Writes OUTPUT: the control's language source CONTROL followed by the record
# [ScoreMessages] of the program's language source ENGINE, so that the
# engine's refusals of a file reach the page in the control's language.
file(READ "${CONTROL}" control)
file(READ "${ENGINE}" engine)
string(FIND "${engine}" "\n[ScoreMessages]" start)
if(start LESS 0)
  message(FATAL_ERROR "${ENGINE} has no record [ScoreMessages]")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${engine}" ${start} -1 rest)
string(FIND "${rest}" "\n[" end)
string(SUBSTRING "${rest}" 0 ${end} record)
file(WRITE "${OUTPUT}" "${control}\n${record}\n")

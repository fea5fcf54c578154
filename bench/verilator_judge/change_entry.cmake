# The test fixture of the Verilator sweep: bchtool's module of app/data/matrix.txt with one table
# entry changed. DecROM_A at 11'h010, the syndrome of the single error at position 5 (that
# matrix's column 5), names position 6 instead: every code block with that error is corrected
# wrongly, and no proof of the table is needed to see it.
#   cmake -DFILE=dec.v -P change_entry.cmake
file(READ "${FILE}" text)
set(entry "11'h010: DecROM_A = 8'h05;")
string(FIND "${text}" "${entry}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${FILE} has no entry \"${entry}\"")
endif()
string(REPLACE "${entry}" "11'h010: DecROM_A = 8'h06;" text "${text}")
file(WRITE "${FILE}" "${text}")

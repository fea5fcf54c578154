# The module a verilator_judge harness simulates: bch_judged_module(TARGET MODULE file TOP name
# RECEIVED port CORRECTED port REPORT port KIND count|flag WRAPPER_VAR var) writes the wrapper
# bchtool_judge_every_block that gives the module's three ports the harness's names, sets the
# variable WRAPPER_VAR to its file, and tells the harness target what it judges (JUDGED_FILE,
# JUDGED_TOP, JUDGED_PORTS, JUDGED_FLAG), which its partial results record.
function(bch_judged_module target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "MODULE;TOP;RECEIVED;CORRECTED;REPORT;KIND;WRAPPER_VAR" "")
  if(NOT ARG_KIND MATCHES "^(count|flag)$")
    message(FATAL_ERROR "KIND ${ARG_KIND}: the module reports a count or a flag")
  endif()
  set(wrapper "${CMAKE_CURRENT_BINARY_DIR}/${target}_wrapper.v")
  file(CONFIGURE OUTPUT "${wrapper}" CONTENT [[
module bchtool_judge_every_block (
    input  wire [32:1] received,
    output wire [32:1] corrected,
    output wire [7:0]  report
);
    @ARG_TOP@ dut(.@ARG_RECEIVED@(received), .@ARG_CORRECTED@(corrected), .@ARG_REPORT@(report));
endmodule
]] @ONLY)
  if(ARG_KIND STREQUAL "flag")
    set(flag 1)
  else()
    set(flag 0)
  endif()
  target_compile_definitions(${target} PRIVATE
    "JUDGED_FILE=\"${ARG_MODULE}\"" "JUDGED_TOP=\"${ARG_TOP}\""
    "JUDGED_PORTS=\"received=${ARG_RECEIVED},corrected=${ARG_CORRECTED},${ARG_KIND}=${ARG_REPORT}\""
    JUDGED_FLAG=${flag})
  set(${ARG_WRAPPER_VAR} "${wrapper}" PARENT_SCOPE)
endfunction()

# The Verilator sweep's shards in ctest: the harness built into the project's build for bchtool's
# own module with one table entry changed (change_entry.cmake), its shards merged by bchtool merge
# (shards_test.sh). The module is written by bchtool at build time, so the model is verilated by
# a build step of its own rather than by verilate(), which reads its sources at configure time.
# Skipped when Verilator is not installed. Included by tools/bchtool/tests, beside merge's tests.
find_program(BCH_VERILATOR verilator)
find_program(BCH_MAKE make)
if(NOT BCH_VERILATOR OR NOT BCH_MAKE)
  add_test(NAME verilator_judge_shards
           COMMAND sh -c "echo 'Verilator (or make) is not installed'; exit 77")
  set_tests_properties(verilator_judge_shards PROPERTIES SKIP_RETURN_CODE 77)
else()
  execute_process(COMMAND ${BCH_VERILATOR} --getenv VERILATOR_ROOT
                  OUTPUT_VARIABLE bch_verilator_root OUTPUT_STRIP_TRAILING_WHITESPACE)
  include(${CMAKE_CURRENT_LIST_DIR}/judged_module.cmake)
  find_package(Threads REQUIRED)

  # Verilator's runtime, compiled as verilate() compiles it: no tracing, no coverage, no SystemC.
  add_library(bch_verilated STATIC ${bch_verilator_root}/include/verilated.cpp
                                   ${bch_verilator_root}/include/verilated_threads.cpp)
  target_include_directories(bch_verilated SYSTEM PUBLIC ${bch_verilator_root}/include
                                                         ${bch_verilator_root}/include/vltstd)
  target_compile_definitions(bch_verilated PUBLIC VM_COVERAGE=0 VM_SC=0 VM_TRACE=0
                                                  VM_TRACE_FST=0 VM_TRACE_VCD=0)
  target_link_libraries(bch_verilated PUBLIC Threads::Threads)

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/verilator_judge)
  set(module ${dir}/decoder_under_test.v)
  file(MAKE_DIRECTORY ${dir})
  add_custom_command(
    OUTPUT ${module}
    COMMAND bchtool hdl ${PROJECT_SOURCE_DIR}/app/data/matrix.txt ${module}
    COMMAND ${CMAKE_COMMAND} -DFILE=${module} -P ${CMAKE_CURRENT_LIST_DIR}/change_entry.cmake
    DEPENDS bchtool ${PROJECT_SOURCE_DIR}/app/data/matrix.txt
            ${CMAKE_CURRENT_LIST_DIR}/change_entry.cmake
    COMMENT "bchtool's module with one table entry changed" VERBATIM)

  add_executable(verilator_judge_fixture ${CMAKE_CURRENT_LIST_DIR}/judge_harness.cpp
                                         ${dir}/model/Vjudged.h)
  bch_judged_module(verilator_judge_fixture MODULE ${module} TOP decoder_under_test
                    RECEIVED received CORRECTED corrected REPORT count KIND count
                    WRAPPER_VAR wrapper)
  add_custom_command(
    OUTPUT ${dir}/model/Vjudged.h ${dir}/model/Vjudged__ALL.a
    # Verilator runs make itself, which must not look for the jobserver of a make around it.
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS ${BCH_VERILATOR} --cc --build --prefix Vjudged --Mdir ${dir}/model
            --top-module bchtool_judge_every_block -Wno-fatal -Wno-WIDTH -Wno-PINMISSING
            ${wrapper} ${module}
    DEPENDS ${wrapper} ${module}
    COMMENT "Verilating the fixture module" VERBATIM)
  target_include_directories(verilator_judge_fixture SYSTEM PRIVATE ${dir}/model)
  target_link_libraries(verilator_judge_fixture PRIVATE
    ${dir}/model/Vjudged__ALL.a bch_verilated bch::blockcode bch::matrixdecoder bch::analysis
    bch::shards bch::warnings)
  set_target_properties(verilator_judge_fixture PROPERTIES LINK_DEPENDS ${dir}/model/Vjudged__ALL.a)

  add_test(NAME verilator_judge_shards
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/shards_test.sh $<TARGET_FILE:bchtool>
                   ${PROJECT_SOURCE_DIR}/app/data/matrix.txt
                   ${PROJECT_SOURCE_DIR}/examples/random.txt ${dir}/shards
                   $<TARGET_FILE:verilator_judge_fixture>)
endif()

# libFuzzer target over the processor's host state entry; it needs the whole library (the
# processor), so it is built apart from the readers' targets. Its seeds (corpus/stateBlock) are
# replayed by the ordinary tests (StateBlockCorruption).
#   cmake --build build/fuzz --target fuzz_stateBlock
#   build/fuzz/tests/fuzz/fuzz_stateBlock <corpus copy> tests/fuzz/corpus/stateBlock -max_total_time=600
if(ZEP2_FUZZ)
    add_executable(fuzz_stateBlock ${CMAKE_CURRENT_LIST_DIR}/StateBlockFuzzMain.cpp)
    target_include_directories(fuzz_stateBlock PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
    target_link_libraries(fuzz_stateBlock PRIVATE zep2)
    target_link_options(fuzz_stateBlock PRIVATE -fsanitize=fuzzer)
endif()

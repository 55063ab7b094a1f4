// The options of the sanitizer build, compiled into each of its programs: a memory error, undefined
// behaviour or a leak ends the program with an error status, run by ctest or by hand alike. The
// environment (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS) can still override them.

#define PRREDAZO_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used))

PRREDAZO_SANITIZER_HOOK const char* __asan_default_options() {
    return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
           "strict_init_order=1:strict_string_checks=1";
}

PRREDAZO_SANITIZER_HOOK const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

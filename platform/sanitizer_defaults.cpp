// The sanitizer build's defaults, read by the sanitizer runtimes at start-up
// before any static constructor; linked into the game and every test binary
// of that build only, so that the game ends with 0 when nothing is wrong.
extern "C" {
// SDL keeps a few allocations for the life of the process (its video and
// joystick back ends) that it never frees before exit; they are not ours.
const char* __lsan_default_suppressions() { return "leak:libSDL2\n"; }
const char* __lsan_default_options() { return "print_suppressions=0"; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
// With __tls_get_addr intercepted, the leak checker's thread tracer walks the
// dynamic TLS blocks it recorded, and glibc 2.36 leaves a block of a library
// loaded with dlopen (Mesa's driver) at a bogus address until the thread first
// touches it: the tracer then crashes at exit ("Tracer caught signal 11"),
// after the program has done its work.
const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
}

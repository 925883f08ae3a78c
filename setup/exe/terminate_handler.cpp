// The runtime's default terminate handler writes the demangled type of the exception to the
// console, which this GUI exe does not have, and then aborts. Defining it here keeps the runtime's
// own, and with it the C++ demangler (about 45 KB), out of the exe; the end is the same. An
// exception that escapes is recorded before it gets here (the handlers and the crash filter).
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx

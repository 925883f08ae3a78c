// The standard library reports a misuse (a position past a string's end, a size beyond the
// largest) through these functions, all of them defined in one unit of the library. Its versions
// throw std::length_error and its kin, whose texts live in the library's older copy-on-write
// string: that string, those exceptions and what they pull in (about 80 KB of the 32-bit exe)
// were the largest single piece of the installer. Defined here, every one of them (a unit of the
// library is linked whole, so one missing would bring the others back, twice defined), the same
// faults throw an exception that every handler of the installer still catches as std::exception,
// with the library's text; running out of memory stays std::bad_alloc.
#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

// The text is kept in the exception itself: reporting a fault allocates nothing.
class TLibrary_Error : public std::exception {
public:
    explicit TLibrary_Error(const char* Text) noexcept { Append(Text); }
    const char* what() const noexcept override { return m_Text; }

    void Append(const char* Text) noexcept {
        while (Text && *Text && m_Length + 1 < sizeof m_Text)
            m_Text[m_Length++] = *Text++;
        m_Text[m_Length] = 0;
    }
    void Append(size_t Number) noexcept {
        char text[24] = {};
        char* first = text + sizeof text - 1;
        do {
            *--first = static_cast<char>('0' + Number % 10);
            Number /= 10;
        } while (Number);
        Append(first);
    }

private:
    char m_Text[256] = {};
    size_t m_Length = 0;
};

} // namespace

namespace std {

void __throw_bad_exception() {
    throw bad_exception();
}
void __throw_bad_alloc() {
    throw bad_alloc();
}
void __throw_bad_array_new_length() {
    throw bad_array_new_length();
}
void __throw_bad_cast() {
    throw bad_cast();
}
void __throw_bad_typeid() {
    throw bad_typeid();
}
void __throw_logic_error(const char* Text) {
    throw TLibrary_Error(Text);
}
void __throw_domain_error(const char* Text) {
    throw TLibrary_Error(Text);
}
void __throw_invalid_argument(const char* Text) {
    throw TLibrary_Error(Text);
}
void __throw_length_error(const char* Text) {
    throw TLibrary_Error(Text);
}
void __throw_out_of_range(const char* Text) {
    throw TLibrary_Error(Text);
}
// The library's formats use "%s", "%zu" and "%%" only.
void __throw_out_of_range_fmt(const char* Format, ...) {
    TLibrary_Error error(nullptr);
    va_list arguments;
    va_start(arguments, Format);
    for (const char* p = Format; *p; ++p) {
        const char one[2] = {*p, 0};
        if (p[0] == '%' && p[1] == 's') {
            error.Append(va_arg(arguments, const char*));
            ++p;
        } else if (p[0] == '%' && p[1] == 'z' && p[2] == 'u') {
            error.Append(va_arg(arguments, size_t));
            p += 2;
        } else if (p[0] == '%' && p[1] == '%') {
            error.Append("%");
            ++p;
        } else {
            error.Append(one);
        }
    }
    va_end(arguments);
    throw error;
}
void __throw_runtime_error(const char* Text) {
    throw TLibrary_Error(Text);
}
void __throw_range_error(const char* Text) {
    throw TLibrary_Error(Text);
}
void __throw_overflow_error(const char* Text) {
    throw TLibrary_Error(Text);
}
void __throw_underflow_error(const char* Text) {
    throw TLibrary_Error(Text);
}

} // namespace std

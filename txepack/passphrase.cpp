/*
 * Gets a passphrase from a file or from the session's terminal and overwrites its bytes when they
 * are no longer needed. Both ways wipe the former value before storing a new one and refuse an
 * empty one. Asking holds one silent terminal object for both questions; its constructor turns
 * echo off and its destructor restores the settings and signal handlers. The signal handler can
 * reach only the file-wide copy of the descriptor and settings, so no two such objects may exist
 * at once.
 */
#include "txepack/passphrase.h"

#include <openssl/crypto.h>

#include <csignal>
#include <cstdio>
#include <iterator>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace {

// OPENSSL_cleanse is not optimised away as a plain memset before a release may be. It must run
// before clear(), which sets the size to 0.
void Wipe(std::string& Text) {
    if (!Text.empty()) OPENSSL_cleanse(Text.data(), Text.size());
    Text.clear();
}

// Without a line feed, find gives npos and substr takes the whole text. "abc\r\nx" gives "abc".
std::string First_Line(const std::string& Text) {
    std::string Line = Text.substr(0, Text.find('\n'));
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    return Line;
}

// The terminal's settings before echo went off, for a signal that ends the tool while it asks.
int Signal_Descriptor = -1;
// Filled before Signal_Descriptor is set, because the handler takes a descriptor of 0 or more as
// the sign that these settings are valid.
termios Signal_Saved{};

// The default action goes back before the raise; otherwise the signal would come to this handler
// again instead of acting on the process.
extern "C" void Restore_And_Reraise(int Signal) {
    if (Signal_Descriptor >= 0) tcsetattr(Signal_Descriptor, TCSAFLUSH, &Signal_Saved);
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
}

constexpr int Ending_Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

// The terminal of the session, with echo off while it is held; Ctrl-C meanwhile gives the echo
// back before the tool ends, so that the shell is not left silent.
class TSilent_Terminal {
  public:
    TSilent_Terminal() : Descriptor(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (Descriptor < 0 || tcgetattr(Descriptor, &Saved) != 0) return;
        Signal_Saved = Saved;
        Signal_Descriptor = Descriptor;
        // The handlers go in before echo goes off, so a signal in between cannot leave the
        // terminal silent.
        for (size_t k = 0; k < std::size(Ending_Signals); ++k)
            Previous[k] = std::signal(Ending_Signals[k], Restore_And_Reraise);
        termios Silent = Saved;
        Silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // With ECHO off, ECHONL still shows the line feed, so output after Enter starts on a new
        // line.
        Silent.c_lflag |= ECHONL;
        Silenced = tcsetattr(Descriptor, TCSAFLUSH, &Silent) == 0;
    }
    ~TSilent_Terminal() {
        // Echo comes back while the handlers are still in place, the reverse of the constructor's
        // order.
        if (Silenced) tcsetattr(Descriptor, TCSAFLUSH, &Saved);
        if (Signal_Descriptor >= 0) {
            for (size_t k = 0; k < std::size(Ending_Signals); ++k)
                std::signal(Ending_Signals[k], Previous[k]);
            Signal_Descriptor = -1;
        }
        if (Descriptor >= 0) close(Descriptor);
    }
    TSilent_Terminal(const TSilent_Terminal&) = delete;
    TSilent_Terminal& operator=(const TSilent_Terminal&) = delete;

    bool Usable() const { return Silenced; }

    bool Ask(const char* Prompt, std::string& Answer) {
        const std::string_view Text(Prompt);
        if (write(Descriptor, Text.data(), Text.size()) < 0) return false;
        Answer.clear();
        char Ch;
        // True only when a line feed arrives; end of input or a read error gives false, even after
        // some characters.
        while (read(Descriptor, &Ch, 1) == 1) {
            if (Ch == '\n') return true;
            Answer.push_back(Ch);
        }
        return false;
    }

  private:
    int Descriptor;
    termios Saved{};
    bool Silenced = false;
    void (*Previous[std::size(Ending_Signals)])(int) = {};
};

} // namespace

TPassphrase::~TPassphrase() {
    Wipe(Value);
}

bool TPassphrase::Read_File(const std::filesystem::path& Path, std::string& Error) {
    std::ifstream File(Path, std::ios::binary);
    if (!File) {
        Error = "cannot read the passphrase file " + Path.string();
        return false;
    }
    std::string Whole{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
    Wipe(Value);
    Value = First_Line(Whole);
    Wipe(Whole);
    if (Value.empty()) {
        Error = "the passphrase file " + Path.string() + " holds no passphrase on its first line";
        return false;
    }
    return true;
}

bool TPassphrase::Ask(const char* Prompt, bool Twice, std::string& Error) {
    TSilent_Terminal Terminal;
    if (!Terminal.Usable()) {
        Error = "no terminal to ask for the passphrase on; give --passphrase-file FILE";
        return false;
    }
    Wipe(Value);
    if (!Terminal.Ask(Prompt, Value)) {
        Error = "no passphrase typed";
        return false;
    }
    if (!Value.empty() && Value.back() == '\r') Value.pop_back();
    if (Value.empty()) {
        Error = "an empty passphrase is refused";
        return false;
    }
    if (!Twice) return true;
    std::string Again;
    const bool Typed = Terminal.Ask("The same passphrase again: ", Again);
    if (!Again.empty() && Again.back() == '\r') Again.pop_back();
    // The result is kept so that the second copy can be wiped on both outcomes. A mismatch wipes
    // the first too.
    const bool Same = Typed && Again == Value;
    Wipe(Again);
    if (!Same) {
        Wipe(Value);
        Error = "the two passphrases differ";
        return false;
    }
    return true;
}

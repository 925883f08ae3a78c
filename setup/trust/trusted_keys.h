// What this exe trusts, fixed when it is built: the public key lines of the maker's .pub files
// and what becomes of a package that comes without a signature file. No switch and no
// environment variable changes either.
#pragma once

#include <span>
#include <string_view>

// The key lines built in; none in a build without keys (which installs as before, unchecked).
std::span<const std::string_view> Trusted_Key_Lines();

// True in a change-over build: the window asks whether to install a package without a signature
// file (an unattended run still refuses it). False: such a package is refused.
bool Ask_About_Unsigned_Package();

// The id of the test key (tests/keys) when this exe trusts it, by its id and from whatever file;
// empty otherwise. Its private half is public: such an exe is a development build, never the
// product.
std::string_view Trusted_Test_Key_Id();

// A package file taken in once, so that its digest, its reading as the installer reads it and its
// signature all see the same bytes.
#pragma once

#include "signature/package_signature_check.h"
#include "txepack/tool_reading.h"

#include <filesystem>
#include <string>
#include <vector>

// The whole file; false with the reason when it cannot be read.
bool Read_Package_Bytes(const std::filesystem::path& Path, std::string& Bytes, std::string& Error);

// Size, SHA-256 and the header's title decoded as Windows-1252 (the package should have read).
bool Package_Facts_Of(std::string_view Bytes, TPackage_Facts& Facts, std::string& Error);

// The signature file that belongs beside Package.
std::filesystem::path Signature_Path_Of(const std::filesystem::path& Package);

// A refused check's reason as the tool says it ("the package changed after signing").
std::string Signature_Refusal_Text(const TSignature_Check& Check);

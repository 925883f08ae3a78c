// Texts made of lines, as the message boxes, the memo and the record take them apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// CR ends a line and LF is left out wherever it stands, so CR LF and a lone CR break alike.
// There is always at least one line; a text that ends in CR ends with an empty one.
std::vector<std::u16string> Split_Lines(std::u16string_view Text);

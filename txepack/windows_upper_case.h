// How Windows upper-cases file names when it compares them: each UTF-16 unit on its own, by the
// simple mapping (never one unit into several: "ß" stays "ß").
#pragma once

char16_t Windows_Upper_Case(char16_t Unit);

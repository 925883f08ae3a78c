// No exception crosses a window procedure: handlers run guarded, and what they throw is shown.
#pragma once

#include <functional>
#include <string>

namespace winui {

// Shows a text about an error that no handler caught (the window stays open); empty: the text
// goes to the debugger's output.
std::function<void(const std::u16string&)>& Exception_Handler();
void Show_Exception(const std::u16string& Text);

// Runs Action and turns any exception into a text for Show_Exception.
void Guard_Handler(const std::function<void()>& Action) noexcept;

} // namespace winui

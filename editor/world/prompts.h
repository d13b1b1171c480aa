#pragma once
// The questions and messages the editor puts to its user. The window answers them with modal message
// boxes; the command line and the tests answer them themselves, so the world code never needs a display.

#include <string_view>

enum class Buttons { YesNo, YesNoCancel, OkCancel };
enum class Answer { Yes, No, Cancel, Ok };
enum class Icon { None, Information, Warning, Critical };

class Prompts {
  public:
    virtual ~Prompts() = default;
    // Texts are 8-bit in the system code page (Latin-1 when shown). An empty title means the program's own.
    virtual Answer Ask(std::string_view text, Buttons buttons, Icon icon, std::string_view title) = 0;
    virtual void Tell(std::string_view text, Icon icon) = 0;
};

inline bool AskYesNo(Prompts& prompts, std::string_view text, std::string_view title = {}) {
    return prompts.Ask(text, Buttons::YesNo, Icon::None, title) == Answer::Yes;
}

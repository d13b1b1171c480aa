#pragma once
// Questions and messages of the editor shown as modal message boxes over the main window.

#include "world/prompts.h"

#include <QString>

class QWidget;

inline constexpr const char* EditorCaption = "ORVEL Map Editor";

class MessageBoxPrompts : public Prompts {
  public:
    void SetParent(QWidget* parent) { parent_ = parent; }

    Answer Ask(std::string_view text, Buttons buttons, Icon icon, std::string_view title) override;
    void Tell(std::string_view text, Icon icon) override;

  private:
    QWidget* parent_ = nullptr;
};

// The editor's texts are 8-bit Latin-1; these convert them for display and back.
QString FromEditorText(std::string_view text);
std::string ToEditorText(const QString& text);

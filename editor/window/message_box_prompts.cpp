/*
 * Shows the editor's questions and messages as modal Qt message boxes: Ask and Tell build a box
 * from the same small mappings of icon, buttons and title, run it with exec(), and so hold their
 * caller until the user has answered.
 */
#include "window/message_box_prompts.h"

#include <QMessageBox>

namespace {

QMessageBox::Icon BoxIcon(Icon icon) {
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(Buttons buttons) {
    switch (buttons) {
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// An empty title falls back to EditorCaption, which is what Tell relies on when it passes {}.
QString BoxTitle(std::string_view title) {
    return title.empty() ? QString::fromLatin1(EditorCaption) : FromEditorText(title);
}

} // namespace

QString FromEditorText(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Lossy for characters beyond Latin-1: a name holding U+0100 comes back with '?' in its place.
std::string ToEditorText(const QString& text) {
    return text.toLatin1().toStdString();
}

Answer MessageBoxPrompts::Ask(std::string_view text, Buttons buttons, Icon icon, std::string_view title) {
    QMessageBox box(BoxIcon(icon), BoxTitle(title), FromEditorText(text), BoxButtons(buttons), parent_);
    // exec() also returns Cancel for boxes closed with Escape where that button exists.
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    default: return Answer::Cancel; // closing the box counts as its most cautious answer
    }
}

void MessageBoxPrompts::Tell(std::string_view text, Icon icon) {
    QMessageBox box(BoxIcon(icon), BoxTitle({}), FromEditorText(text), QMessageBox::Ok, parent_);
    box.exec();
}

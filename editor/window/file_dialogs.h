#pragma once
// The file dialogs of the main window behind an interface, so that tests choose the files themselves.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

class QWidget;

struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode DialogMode = Mode::Open;
    QString Title;
    std::string StartFile; // the file name the dialog starts with; empty for none
    QStringList Filters;   // name filters, "Text Files(*.txt)"
    QString SelectedFilter;
};

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> Choose(const FileDialogRequest& request) = 0;
};

class QtFileDialogs : public FileDialogs {
  public:
    void SetParent(QWidget* parent) { parent_ = parent; }
    std::optional<std::string> Choose(const FileDialogRequest& request) override;

  private:
    QWidget* parent_ = nullptr;
};

#include "window/file_dialogs.h"

#include <QFile>
#include <QFileDialog>

std::optional<std::string> QtFileDialogs::Choose(const FileDialogRequest& request) {
    QFileDialog dialog(parent_, request.Title);
    const bool save = request.DialogMode == FileDialogRequest::Mode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(request.Filters);
    if (!request.SelectedFilter.isEmpty()) dialog.selectNameFilter(request.SelectedFilter);
    if (!request.StartFile.empty()) dialog.selectFile(QFile::decodeName(request.StartFile.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

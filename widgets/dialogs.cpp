/*
 * Supplies the Qt implementations of the message-box and picture-dialog services, plus the
 * process-wide pointers that decide which implementation MessageBoxes() and FileDialogs() hand
 * out. A filter string in the "Label|patterns" form is parsed here both for the open dialog's name
 * filters and for MatchesFileFilter. An error report runs ReportCurrentException, then
 * ShowErrorBox, then ErrorBoxText, then whatever message-box service is in place. A test that
 * swaps that service therefore also captures every error report.
 */
#include "widgets/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>

#include <stdexcept>

#include "platform/db_errors.h"
#include "widgets/ansi_edge.h"
#include "widgets/application.h"

namespace {

class TQtMessageBoxes final : public TMessageBoxes {
 public:
  // Maps the toolkit's icon and button choices onto a modal QMessageBox and maps the button
  // pressed back to a TModalResult.
  TModalResult Show(const QString& text, const QString& caption, TMsgIcon icon, TMsgButtons buttons) override {
    QMessageBox box;
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
      case TMsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
      case TMsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
      case TMsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
      case TMsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    if (buttons == TMsgButtons::YesNo) {
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      // The Yes and No buttons get Portuguese captions with & accelerators, so Alt+S and Alt+N
      // answer the box.
      box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
      box.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
      box.setDefaultButton(QMessageBox::Yes);
    } else {
      box.setStandardButtons(QMessageBox::Ok);
    }
    // Any result other than Ok, Yes or No, such as the box being closed without pressing a button,
    // counts as No for a Yes/No box and as Cancel otherwise.
    switch (box.exec()) {
      case QMessageBox::Ok: return TModalResult::Ok;
      case QMessageBox::Yes: return TModalResult::Yes;
      case QMessageBox::No: return TModalResult::No;
      default: return buttons == TMsgButtons::YesNo ? TModalResult::No : TModalResult::Cancel;
    }
  }
};

class TQtFileDialogs final : public TFileDialogs {
 public:
  bool OpenPicture(TOpenDialogRequest& request) override {
    QFileDialog dialog(nullptr, request.title.isEmpty() ? QStringLiteral("Abrir") : request.title, request.initialDir);
    // Qt's own dialog, so the preview can sit beside the file list.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);

    const QList<TFileFilter> filters = ParseFileFilter(request.filter);
    QStringList nameFilters;
    // Each parsed entry becomes a Qt name filter, for example "Bitmaps|*.bmp;*.dib" gives "Bitmaps
    // (*.bmp *.dib)"; with no usable entry the dialog keeps its default filter.
    for (const TFileFilter& f : filters) nameFilters << f.label + QStringLiteral(" (") + f.patterns.join(' ') + ')';
    if (!nameFilters.isEmpty()) dialog.setNameFilters(nameFilters);
    // "*.bmp" must list "LOGO.BMP" too, as on the workstations the files come from.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);

    auto* preview = new QLabel(&dialog);
    preview->setFixedSize(160, 160);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    // The preview goes into a new column spanning every row of the dialog's grid layout; when the
    // layout is not a grid, the label exists but is never placed.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
      grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
      // A file that does not load as a picture gives a null pixmap, which clears the preview.
      const QPixmap picture(path);
      preview->setPixmap(picture.isNull() ? QPixmap()
                                          : picture.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });

    // On cancel, or when nothing was selected, request.fileName keeps the name it came in with.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    request.fileName = dialog.selectedFiles().constFirst();
    return true;
  }
};

TQtMessageBoxes gQtMessageBoxes;
TQtFileDialogs gQtFileDialogs;
// Process-wide: the services in use, replaced by tests on the user-interface thread only.
TMessageBoxes* gMessageBoxes = &gQtMessageBoxes;
TFileDialogs* gFileDialogs = &gQtFileDialogs;

}  // namespace

TMessageBoxes& MessageBoxes() { return *gMessageBoxes; }
TFileDialogs& FileDialogs() { return *gFileDialogs; }
// Passing nullptr puts the built-in Qt service back, so the pointer is never null.
void SetMessageBoxes(TMessageBoxes* boxes) { gMessageBoxes = boxes ? boxes : &gQtMessageBoxes; }
void SetFileDialogs(TFileDialogs* dialogs) { gFileDialogs = dialogs ? dialogs : &gQtFileDialogs; }

QList<TFileFilter> ParseFileFilter(const QString& filter) {
  QList<TFileFilter> out;
  const QStringList parts = filter.split('|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    TFileFilter entry{parts[i].trimmed(), {}};
    for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts))
      if (!pattern.trimmed().isEmpty()) entry.patterns << pattern.trimmed();
    if (!entry.patterns.isEmpty()) out << entry;
  }
  return out;
}

bool MatchesFileFilter(const QString& fileName, const TFileFilter& filter) {
  for (const QString& pattern : filter.patterns) {
    // wildcardToRegularExpression anchors the pattern to the whole name, so "*.bmp" matches
    // "LOGO.BMP" but not "LOGO.BMP.BAK".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    if (re.match(fileName).hasMatch()) return true;
  }
  return false;
}

QString ErrorBoxText(const QString& message) {
  // For example, "Falha" becomes "Falha.", while "Falha!" stays as it is because '!' sorts below
  // '.'; an empty message stays empty.
  if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
  return message;
}

void ShowErrorBox(const QString& message) {
  MessageBoxes().Show(ErrorBoxText(message), ApplicationCaption(), TMsgIcon::Error, TMsgButtons::Ok);
}

// Rethrows the exception in flight to sort it by type. The outer try keeps a failure inside the
// report itself from escaping a noexcept function.
void ReportCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const EAbort&) {
      // an abort unwinds quietly
    } catch (const std::exception& e) {
      ShowErrorBox(AnsiToQString(e.what()));
    } catch (...) {
      ShowErrorBox(QStringLiteral("Erro desconhecido"));
    }
  } catch (...) {
    // The report itself failed (no memory, no display): nothing better is left than to go on.
  }
}

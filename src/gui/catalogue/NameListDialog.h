#pragma once

// TCustomListForm, the name-list dialog: an editable list of names, one a line, that the Generate buttons
// fill from the marked maps' names and the Modify buttons trim and extend; the user may also edit it by
// hand or paste text from another editor. TCustomListDialog shows it for the map-name command.

#include "mapfiles/SingleMap.h"
#include "operations/NameOperations.h"

#include <QDialog>
#include <QStringList>

#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

class TCustomListForm : public QDialog {
    Q_OBJECT
public:
    explicit TCustomListForm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPlainTextEdit* meList = nullptr;
    QGroupBox* gpGenerate = nullptr;
    QPushButton* btnNames = nullptr;
    QPushButton* btnFiles = nullptr;
    QPushButton* btnImg = nullptr;
    QGroupBox* gpEdit = nullptr;
    QPushButton* btnRemoveExt = nullptr;
    QPushButton* btnCutLeft = nullptr;
    QPushButton* btnCutRight = nullptr;
    QPushButton* btnRemIdent = nullptr;
    QLineEdit* edUserString = nullptr;
    QPushButton* btnPrepend = nullptr;
    QPushButton* btnAppend = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    /// The maps whose names the Generate buttons take; their number is how many lines the Modify buttons
    /// that work per map touch.
    void SetSingleMaps(std::vector<mapfiles::TSingleMap> singleMaps);

    /// The list as lines; a final line break adds no empty line, an empty list has none. SetLines writes
    /// every line with its line break, so that a last empty line survives the round trip.
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    /// The lines as the bytes the map files will hold: in the code page the maps' names came in
    /// (Windows 1251 when they were not UTF-8), UTF-8 otherwise.
    std::vector<std::string> LineBytes() const;

    static bool LinesOfEqualLength(const QStringList& lines);
    /// Keeps only the character positions at which some line differs from the first one. A line
    /// shorter than the first differs at the positions it lacks; characters past the first line's
    /// length are kept, as no other line can be compared there.
    static QStringList RemoveAllIdentic(const QStringList& lines);

    void btnNamesClick();
    void btnFilesClick();
    void btnImgClick();
    void btnRemoveExtClick();
    void btnCutLeftClick();
    void btnCutRightClick();
    void btnRemIdentClick();
    void edUserStringChange();
    void btnPrependClick();
    void btnAppendClick();

private:
    void Generate(std::string mapfiles::TSingleMap::*field);
    /// Applies edit to lines 1 to N, N the number of maps; lines that are not there are not made.
    void EditPerMap(void (*edit)(QString&));

    std::vector<mapfiles::TSingleMap> singleMaps_;
    bool cp1251_ = false;
};

/// The name-list dialog of the map-name command, shown modally over parent.
class TCustomListDialog : public INameListDialog {
public:
    explicit TCustomListDialog(QWidget* parent) : parent_(parent) {}
    std::optional<std::vector<std::string>> Execute(const std::vector<mapfiles::TSingleMap>& singleMaps,
                                                    const std::string& caption,
                                                    const std::string& label) override;

private:
    QWidget* parent_;
};

} // namespace velmora

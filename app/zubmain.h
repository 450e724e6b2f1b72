// SPDX-License-Identifier: GPL-3.0-or-later
// TWMain: the program's main window. It owns the document list, both plug-in hosts and the key table,
// reads the settings file at start and writes it at exit.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/zubpal.h"
#include "document/optionkeys.h"
#include "document/zdocument.h"
#include "document/zubtypes.h"
#include "keys/zkeychg.h"
#include "platform/settingsplace.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class ZImage;
class ZPlgin;
class ZPlgtl;
class ZKeychg;
class TWPal;
class TWNew;

class TWMain : public QWidget, public DocumentOwner {
    Q_OBJECT
public:
    // `programPath` names the files beside the program (".ini", ".zkd") and the default plug-in
    // folders; tests pass a path in a scratch folder. Builds the window, then runs FormCreate.
    explicit TWMain(const std::string& programPath);
    ~TWMain() override;  // runs FormDestroy

    // --- document list and file commands ---
    // Opens the file as a document; false when it cannot be read (true when the user declined the
    // plug-in's question). A file reduced to fewer colours opens as a new, unsaved document.
    bool OpenDocument(const std::string& path);
    // Hands `image` (just loaded or created) to a new document window listed under `path`.
    // `options` null: the settings page's. Returns the window, or null when it could not be made.
    TWPal* AddDocument(const std::string& path, std::unique_ptr<ZImage> image,
                       const EditOptions* options = nullptr);
    void RefreshFileList();
    void SetActiveDocument(TWPal* doc);
    TWPal* ActiveDocument() const;
    // DocumentOwner
    QWidget* OwnerWindow() override { return this; }
    void DocumentActivated(TWPal* doc) override { SetActiveDocument(doc); }
    void DocumentOpened(TWPal* doc) override;
    void DocumentClosed(TWPal* doc) override;
    std::vector<TWPal*> Documents() const override;
    void DropFiles(const std::vector<std::string>& paths);
    // Files named on the command line or handed over by a later start: each is opened as a drop is,
    // and those that could not be opened are named together in one box afterwards.
    void OpenNamedFiles(const std::vector<std::string>& paths);

    // --- unsaved work ---
    // Asks about a changed document (save, discard, cancel): true when it may close.
    bool MayClose(TWPal* doc);
    // The session ends without time to ask: every changed document goes to the recovery folder,
    // then the program closes as from its window, asking nothing.
    void EndSession();
    std::string RecoveryFolder() const;
    // At start: offers to reopen what the last session left in the recovery folder.
    void OfferRecovery();

    // The save flags of the settings page: "上書き確認する" selected, "最初のファイルのみ確認" ticked.
    bool ConfirmOverwrite() const;
    bool FirstFileOnly() const;

    const EditOptions& Options() const { return m_options; }
    ZPlgin* FileHost() const { return m_fileHost.get(); }
    ZPlgtl* ToolHost() const { return m_toolHost.get(); }
    ZKeychg* Keys() const { return m_keys.get(); }
    const std::string& ProgramPath() const { return m_programPath; }

    // The one list of open documents: the program ends with this window, which asks about each.
    struct DocumentEntry {
        TWPal* window = nullptr;                     // owned; null when the window could not be made
        std::string unopened;                        // the name such an entry is listed under
        std::shared_ptr<ZDocument::Listener> watch;  // keeps the entry's line in step with the document
        std::string Path() const;
    };
    const std::vector<DocumentEntry>& DocumentList() const { return m_documents; }

    // --- start-up and shutdown ---
    void FormCreate();
    void FormDestroy();
    void PExitClick();
    std::int32_t NewCounter() const { return m_newCounter; }
    // The settings file and the key file are named after the program (".ini", ".zkd") and written
    // beside it, or in the user's configuration folder when the program is installed or its folder
    // may not be written (platform::settingsPlace).
    std::string SettingsPath() const;
    std::string KeyFilePath() const;
    std::string ProgramFolder() const;
    // Settings-file values that would harm a document are brought into range by the bounds of
    // document::kOptionKeys: a grid spacing below 1 becomes its default and one above kMaxGridSpacing
    // the cap, BG_N outside 0..255 becomes 0, UNDO and LAYER are clamped to 0..kMaxHistory and
    // 0..kMaxLayers.
    static constexpr std::int32_t kMaxHistory = ZDocument::kMaxHistory;
    static constexpr std::int32_t kMaxLayers = document::kMaxLayers;
    // The histories' memory budget in MiB, as the settings page and file hold it; 0 in the file is
    // the default, half the physical memory.
    static constexpr std::int32_t kMinHistoryMiB = 16;
    static constexpr std::int32_t kMaxHistoryMiB = 1 << 24;
    static std::int32_t HistoryBudgetMiB();
    static void BoundOptions(EditOptions& options);
    // Window edges read from the settings file are clamped to this many pixels either way.
    static constexpr std::int32_t kMaxWindowEdge = 32000;

    // --- "ファイル" page ---
    void PopFilePopup();
    void PNewClick();
    void PLoadClick();
    void POSaveClick();
    void PSaveClick();
    void POSSaveClick();
    void PSSaveClick();
    void PSaveAllClick();
    void PSSaveAllClick();
    void PEndClick();
    void ListFileClick();
    void GroupPathClick();
    // The selected index of GroupPath: -1 (none), 0 (full paths) or 1 (file names only).
    int GroupPathIndex() const;
    void SetGroupPathIndex(int index);
    // Runs the new-image dialog modally and returns its result. Public as the seam through which
    // tests answer the dialog without a modal loop.
    std::function<int(TWNew&)> RunNewDialog;

    // --- "基本設定" page ---
    void RadioSave1Click();
    void ColMGMouseDown();
    void ColSGMouseDown();
    void EditBGExit();
    void EditMXExit();
    void EditMYExit();
    void EditSXExit();
    void EditSYExit();
    void EditUndoExit();
    void EditHistMemExit();  // the histories' memory budget in MiB
    void EditLayerExit();
    // The fill colour of a colour square, 0x00BBGGRR.
    static std::uint32_t FillColour(const QWidget* square);

    // --- "プラグイン" and "その他" pages ---
    void ButtonDirFClick();
    void ButtonDirTClick();
    void ButtonLoadFClick();
    void ButtonLoadTClick();
    void LabelUrlClick();
    bool BrowseForFolder(QWidget* owner, const std::string& title, std::string& folder);
    const std::string& OpenFilter() const { return m_openFilter; }  // the filter of OpenDlg
    static const char* const kMailAddress;
    static const char* const kWebAddress;

    // --- "キー設定" page ---
    void FillKeyList();
    void CheckShiftClick();
    void ListKeyClick();
    void ListDoClick();
    void ButtonKeysetClick();
    // "解除": removes the binding of the selected key (with the page's modifiers) and writes the key
    // file at once, as "セット" does; the action list then shows "(設定なし)".
    void ButtonKeyunsetClick();
    // "推奨設定": replaces the table by a suggested set (after asking when it holds bindings), as a
    // start the user then changes. A first start (no key file) begins with the same set.
    void ButtonKeySuggestClick();
    static std::vector<KeyBinding> SuggestedBindings();
    // The key table at start: the key file `path` as it is when it exists (even empty), else the
    // suggested set, written to the key file.
    void LoadKeyTable(const std::string& path);

private:
    // --- controls --- (each carries its member name as object name, by which tests find it)
    QTabWidget* PageMain;
    QWidget* TabFile;
    QWidget* TabOpt;
    QWidget* TabKey;
    QWidget* TabPlug;
    QWidget* TabInfo;

    QListWidget* ListFile;
    QGroupBox* GroupPath;
    QRadioButton* RadioPathFull;
    QRadioButton* RadioPathName;
    QMenu* PopFile;
    QAction* PNew;
    QAction* PLoad;
    QAction* POSave;
    QAction* PSave;
    QAction* POSSave;
    QAction* PSSave;
    QAction* PSaveAll;
    QAction* PSSaveAll;
    QAction* PEnd;
    QAction* PExit;

    QGroupBox* GroupSave;
    QRadioButton* RadioSave1;
    QRadioButton* RadioSave2;
    QCheckBox* CheckSave;
    QGroupBox* GroupUndo;
    QGroupBox* GroupHistMem;
    QLineEdit* EditUndo;
    QLineEdit* EditHistMem;
    QGroupBox* GroupLayer;
    QLineEdit* EditLayer;
    QGroupBox* GroupGrid;
    QLineEdit* EditBG;
    QFrame* ColMG;
    QLineEdit* EditMX;
    QLineEdit* EditMY;
    QFrame* ColSG;
    QLineEdit* EditSX;
    QLineEdit* EditSY;

    QListWidget* ListKey;
    QListWidget* ListDo;
    QLineEdit* EditKey;
    QCheckBox* CheckShift;
    QCheckBox* CheckCtrl;
    QCheckBox* CheckAlt;
    QPushButton* ButtonKeyset;
    QPushButton* ButtonKeyunset;
    QPushButton* ButtonKeySuggest;

    QGroupBox* GroupPlgF;
    QLineEdit* EditPlgF;
    QPushButton* ButtonLoadF;
    QLabel* LabelPlgF;
    QPushButton* ButtonDirF;
    QGroupBox* GroupPlgT;
    QLineEdit* EditPlgT;
    QPushButton* ButtonLoadT;
    QLabel* LabelPlgT;
    QPushButton* ButtonDirT;

    QGroupBox* GroupVer;
    QLabel* LabelVersion;
    QLabel* LabelMail;
    QLabel* LabelUrl;
    QLabel* LabelSettings;

signals:
    // The window was closed: the program ends.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct NumericField;
    void BuildFilePage();
    void BuildOptionPage();
    void BuildKeyPage();
    void BuildPluginPage();
    void BuildInfoPage();
    void ReadSettings();
    void ShowOptions(std::int32_t save);
    bool WriteSettings();
    void ExitNumericField(const NumericField& field);
    void PickGridColour(QFrame* square, std::int32_t EditOptions::*value);
    void ShowPluginCounts();
    std::string ListLine(const std::string& path, bool modified = false) const;
    void ShowDocumentLine(const TWPal* doc);  // the one line only: a full refresh loses the selection
    TWPal* SelectedDocument() const;
    void CloseDocumentWindow(TWPal* window);
    std::int32_t PageModifiers() const;
    void SelectActionLine(int line);
    void ShowBindingText(int action);

    std::string m_programPath;
    platform::SettingsPlace m_settingsPlace;
    EditOptions m_options;
    std::int32_t m_newCounter = 0;
    std::vector<DocumentEntry> m_documents;
    std::unique_ptr<ZPlgin> m_fileHost;
    std::unique_ptr<ZPlgtl> m_toolHost;
    std::unique_ptr<ZKeychg> m_keys;
    QButtonGroup* m_pathGroup = nullptr;
    std::string m_openFilter;
    std::uint32_t m_lastColour = 0;  // the colour dialog opens with the colour last chosen in it
    bool m_selectingAction = false;  // ListDo is being moved by the program, not the user
    int m_shownAction = -1;          // the action whose keys EditKey shows
    bool m_destroyed = false;
    bool m_ending = false;  // closing without questions
};

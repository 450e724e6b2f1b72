// TWMain: the program's main window. It owns the document list, both plug-in hosts and the key table,
// reads the settings file at start and writes it at exit.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/zubtypes.h"

class ZImage;
class ZPlgin;
class ZPlgtl;
class ZKeychg;
class TWPal;

class TWMain : public QWidget {
    Q_OBJECT
public:
    // `programPath` names the files beside the program (".ini", ".zkd") and the default plug-in
    // folders; tests pass a path in a scratch folder.
    explicit TWMain(const std::string& programPath);
    ~TWMain() override;  // runs FormDestroy

    // --- document list and file commands ---
    bool OpenDocument(const std::string& path);
    // Hands `image` (just loaded or created) to a new document window listed under `path`.
    void AddDocument(const std::string& path, std::unique_ptr<ZImage> image);
    void RefreshFileList();
    void SetDocumentPath(TWPal* doc, const std::string& path);
    void SetActiveDocument(TWPal* doc);
    TWPal* ActiveDocument() const;
    void DropFiles(const std::vector<std::string>& paths);

    // The save flags of the settings page: "上書き確認する" selected, "最初のファイルのみ確認" ticked.
    bool ConfirmOverwrite() const;
    bool FirstFileOnly() const;

    const EditOptions& Options() const { return m_options; }
    ZPlgin* FileHost() const { return m_fileHost.get(); }
    ZPlgtl* ToolHost() const { return m_toolHost.get(); }
    ZKeychg* Keys() const { return m_keys.get(); }
    const std::string& ProgramPath() const { return m_programPath; }

    struct DocumentEntry {
        std::string path;
        TWPal* window = nullptr;  // owned; null when the window could not be made
    };
    const std::vector<DocumentEntry>& DocumentList() const { return m_documents; }

private:
    std::string m_programPath;
    EditOptions m_options;
    std::int32_t m_newCounter = 0;
    std::vector<DocumentEntry> m_documents;
    std::unique_ptr<ZPlgin> m_fileHost;
    std::unique_ptr<ZPlgtl> m_toolHost;
    std::unique_ptr<ZKeychg> m_keys;
};

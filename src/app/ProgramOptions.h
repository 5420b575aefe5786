#pragma once

#include "catalogue/Config.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;

// Set by the settings dialog when the installed quibbits must be searched
// again: a folder setting changed or the defaults were restored.
bool& RescanAfterSettings();

// The modal "Settings" dialog over the six user settings. Nothing reaches the
// settings file before "DONE"; the caller reads the file again afterwards.
class ProgramOptions : public QDialog {
    Q_OBJECT

public:
    // How the dialog asks for a file or folder and opens a web page; tests
    // put their own in place. An empty answer means the user cancelled.
    struct Seams {
        std::function<QString(QWidget* parent)> pickSoundFile;
        std::function<QString(QWidget* parent)> pickFolder;
        std::function<int(const QString& url)> open;
    };

    explicit ProgramOptions(QWidget* parent = nullptr, Seams seams = {},
                            CConfig config = CConfig());

    void OnChangeSound();
    void OnChangeInstallDir();
    void OnFindPrevDir();
    void OnDefaults();
    void OnDone();
    void OnAccountLink();

    // The place of the painted "My Account" link.
    QRect LinkRect() const;
    QWidget* Control(int controlId) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void CreateControls();
    void ShowMembers();
    void ReadControls();
    void PickFolderInto(QString& member, QLineEdit* edit);
    void RefuseInstallFolder(const QString& problem);

    Seams seams_;
    CConfig config_;
    QLineEdit* soundEdit_ = nullptr;
    QLineEdit* installEdit_ = nullptr;
    QLineEdit* prevEdit_ = nullptr;
    QCheckBox* playSound_ = nullptr;
    QCheckBox* onTop_ = nullptr;
    QCheckBox* toTray_ = nullptr;
    QWidget* linkPlace_ = nullptr;
    Settings members_;
};

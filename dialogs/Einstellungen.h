// The options dialog: the MAC-name import, the database export, shown only the ports, and
// under "More" a control for every setting whose entry in the list has a caption.
// Each showing fills the fields from the settings; "Save" hands them all on, to be applied
// and written to the configuration file; "Close" leaves the settings as they were. Which
// field shows which setting is said by the list of settings (core/Settings.h), by the
// fields' object names.
#pragma once

#include "core/Data.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TFormEinstellungen : public QDialog {
    Q_OBJECT
public:
    explicit TFormEinstellungen(TDaten& daten, QWidget* parent = nullptr);

signals:
    // "Save": the settings as the fields give them, to be applied.
    void Saved(const TSettings& settings);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildMacNameGroup();
    QWidget* BuildMySqlGroup();
    QWidget* BuildPortsGroup();
    QWidget* BuildExampleGroup();
    QWidget* BuildMoreGroup();
    void NameControls();
    void FormShow();
    void ApplyExportRule();
    void ApplyMacNameRule();
    void OpenListFile(); // "Open File"
    void Save();

    TDaten& Daten;
    TSettings m_shown; // the settings the fields were filled from

    QCheckBox* m_macNames = nullptr;   // "Enable MAC-name support"
    QRadioButton* m_viaHttp = nullptr; // "import using http"
    QLineEdit* m_url = nullptr;
    QLineEdit* m_httpUser = nullptr;
    QLineEdit* m_httpPassword = nullptr;
    QRadioButton* m_viaFile = nullptr; // "import using local .txt file"
    QLineEdit* m_listFile = nullptr;
    QPushButton* m_openFile = nullptr; // "Open File"
    QPlainTextEdit* m_listFormat = nullptr;
    QCheckBox* m_export = nullptr; // "mySQL Export support"
    QLineEdit* m_dbHost = nullptr;
    QLineEdit* m_dbUser = nullptr;
    QLineEdit* m_dbPassword = nullptr;
    QLineEdit* m_interval = nullptr;
    QLineEdit* m_dbName = nullptr;
    QLineEdit* m_dbPort = nullptr;        // shown only
    QRadioButton* m_compressed = nullptr; // "compressed Export"
    QRadioButton* m_detailed = nullptr;   // "detailed Export"
    QLineEdit* m_flowPort = nullptr;      // shown only
    QLineEdit* m_stationPort = nullptr;   // shown only
    QPushButton* m_close = nullptr;
    QPushButton* m_save = nullptr;
};

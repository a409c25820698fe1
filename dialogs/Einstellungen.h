// The options dialog: the MAC-name import, the database export and, shown only, the ports.
// Each showing fills the fields from the settings; "Save" stores them all and writes the
// configuration file, "Close" leaves the settings as they were.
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
    // The settings were stored; the configuration file is to be written now.
    void Saved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildMacNameGroup();
    QWidget* BuildMySqlGroup();
    QWidget* BuildPortsGroup();
    QWidget* BuildExampleGroup();
    void NameControls();
    void FormShow();
    void ApplyExportRule();
    void ApplyMacNameRule();
    void CoolBtn3Click(); // "Open File"
    void CoolBtn2Click(); // "Save"

    TDaten& Daten;
    TSettings m_shown; // the settings the fields were filled from

    QCheckBox* CoolCheckRadioBox4 = nullptr;    // "Enable MAC-name support"
    QRadioButton* CoolCheckRadioBox5 = nullptr; // "import using http"
    QLineEdit* CoolEdit1 = nullptr;             // URL
    QLineEdit* CoolEdit2 = nullptr;             // HTTP user
    QLineEdit* CoolEdit3 = nullptr;             // HTTP password
    QRadioButton* CoolCheckRadioBox6 = nullptr; // "import using local .txt file"
    QLineEdit* CoolEdit8 = nullptr;             // file name
    QPushButton* CoolBtn3 = nullptr;            // "Open File"
    QPlainTextEdit* CoolMemo1 = nullptr;        // the list's format
    QCheckBox* CoolCheckRadioBox1 = nullptr;    // "mySQL Export support"
    QLineEdit* CoolEdit4 = nullptr;             // server
    QLineEdit* CoolEdit5 = nullptr;             // user
    QLineEdit* CoolEdit6 = nullptr;             // password
    QLineEdit* CoolEdit7 = nullptr;             // export interval
    QLineEdit* CoolEdit9 = nullptr;             // database
    QLineEdit* CoolEdit10 = nullptr;            // port, shown only
    QRadioButton* CoolCheckRadioBox2 = nullptr; // "compressed Export"
    QRadioButton* CoolCheckRadioBox3 = nullptr; // "detailed Export"
    QLineEdit* CoolEdit11 = nullptr;            // flow port, shown only
    QLineEdit* CoolEdit12 = nullptr;            // station port, shown only
    QPushButton* CoolBtn1 = nullptr;            // "Close"
    QPushButton* CoolBtn2 = nullptr;            // "Save"
};

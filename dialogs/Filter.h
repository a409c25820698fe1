// The network configuration dialog: the subnets and addresses of the local network, and
// those not to be counted, one entry per line. "Save" replaces the four lists (the address
// tests use them from then on); "Close" leaves them as they were.
#pragma once

#include "core/Data.h"

#include <QDialog>

class QLayout;
class QPlainTextEdit;
class QPushButton;

class TFormFilter : public QDialog {
    Q_OBJECT
public:
    explicit TFormFilter(TDaten& daten, QWidget* parent = nullptr);

    // The entries a memo's text gives: one per line, exactly as typed; a line break after
    // the last line adds none, an empty line between two adds an empty one. A line shown as
    // it was given back as the entry's bytes.
    static QList<QByteArray> Entries(const QString& text, const QList<QByteArray>& shown);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildLocalGroup();
    QWidget* BuildIgnoredGroup();
    QLayout* BuildHelp();
    void FormShow();
    void Save(); // "Save"

    TDaten& Daten;
    TNetworkLists m_shown;
    QPlainTextEdit* m_ignoredSubnets = nullptr;   // ignored subnets
    QPlainTextEdit* m_ignoredAddresses = nullptr; // ignored addresses
    QPlainTextEdit* m_localSubnets = nullptr;     // local subnets
    QPlainTextEdit* m_localAddresses = nullptr;   // local addresses
    QPushButton* m_close = nullptr;               // "Close"
    QPushButton* m_save = nullptr;                // "Save"
};

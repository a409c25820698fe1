// The options dialog.
#include "dialogs/Einstellungen.h"

#include "core/Numbers.h"
#include "dialogs/DialogParts.h"
#include "dialogs/Drawings.h"
#include "dialogs/TextFields.h"
#include "view/ControlNames.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <type_traits>

namespace {
// Puts the label in column 0 and the field in column 1 of the given row. It returns the field so
// the caller can keep it as a member.
QLineEdit* Field(QGridLayout* grid, int row, const QString& label, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    grid->addWidget(new QLabel(label, parent), row, 0);
    grid->addWidget(field, row, 1);
    return field;
}

// A field that only shows its value, greyed.
void ShownOnly(QLineEdit* field)
{
    // A read-only field painted with the window's colour looks like the dialog's background, which
    // sets it apart from the editable fields.
    field->setReadOnly(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    field->setPalette(palette);
}

QLabel* Lines(const QStringList& lines, QWidget* parent)
{
    return new QLabel(lines.join(QLatin1Char('\n')), parent);
}

QWidget* Control(const QWidget* dialog, const TSettingField& field)
{
    // Finds the control by the object name in field.Control, searching all descendants. A
    // setting's control must carry that name: NameControls gives it to the fixed controls and
    // BuildMoreGroup to the rest.
    return dialog->findChild<QWidget*>(QString::fromLatin1(field.Control));
}

// Fills the control with the setting: a text or number into a field, a switch into a check
// box or radio button. Radio buttons that exclude each other are set from two settings, so
// both off is shown as it is stored.
void ShowSetting(QWidget* control, const TSettings& settings, const TSettingField& field)
{
    std::visit(
        [&](auto member) {
            const auto& value = settings.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                auto* button = qobject_cast<QAbstractButton*>(control);
                // An auto-exclusive radio button that is checked ignores setChecked(false).
                // Turning exclusivity off for the call lets a stored false uncheck it, and
                // restoring it afterwards keeps user clicks exclusive.
                const bool exclusive = button->autoExclusive();
                button->setAutoExclusive(false);
                button->setChecked(value);
                button->setAutoExclusive(exclusive);
            } else if constexpr (std::is_same_v<T, qint32>) {
                qobject_cast<QLineEdit*>(control)->setText(QString::number(value));
            } else {
                qobject_cast<QLineEdit*>(control)->setText(DisplayText(value));
            }
        },
        field.Member);
}

// Takes the setting from the control; a text left as shown keeps the bytes it came from,
// an integer field holding no integer gives the field's stand-in (no range is checked).
void StoreSetting(const QWidget* control, TSettings& settings, const TSettingField& field,
                  const TSettings& shown)
{
    std::visit(
        [&](auto member) {
            auto& value = settings.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                value = qobject_cast<const QAbstractButton*>(control)->isChecked();
            } else if constexpr (std::is_same_v<T, qint32>) {
                const QString text = qobject_cast<const QLineEdit*>(control)->text();
                // Empty or non-numeric text makes ParseInt32 yield nothing, and then
                // field.NotANumber is stored. For example, "abc" stores NotANumber, while "-5"
                // stores -5.
                value = ParseInt32(text.toLatin1()).value_or(field.NotANumber);
            } else {
                // The comparison uses m_shown, the settings as they were at FormShow, not the
                // settings being built.
                value = BytesOf(qobject_cast<const QLineEdit*>(control)->text(), shown.*member);
            }
        },
        field.Member);
}
} // namespace

// The Build functions create the member controls, so the connections must come after them.
// NameControls must run before the first show, because FormShow finds controls by name. The fixed
// size is taken from the layout once every widget is in place.
TFormEinstellungen::TFormEinstellungen(TDaten& daten, QWidget* parent)
    : QDialog(parent)
    , Daten(daten)
{
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);
    auto* layout = new QGridLayout(this);
    layout->addWidget(TitleLine(QStringLiteral("global Options"), this), 0, 0, 1, 2);
    layout->addWidget(BuildMacNameGroup(), 1, 0);
    layout->addWidget(BuildMySqlGroup(), 1, 1);
    layout->addWidget(BuildPortsGroup(), 2, 0);
    layout->addWidget(BuildExampleGroup(), 2, 1);
    layout->addWidget(BuildMoreGroup(), 3, 0, 1, 2);
    layout->addLayout(CloseAndSave(m_close, m_save, this), 4, 0, 1, 2);
    // Close rejects without storing anything; only Save emits Saved.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &TFormEinstellungen::Save);
    connect(m_openFile, &QPushButton::clicked, this, &TFormEinstellungen::OpenListFile);
    // clicked fires only on user action, not on setChecked. FormShow therefore runs both rules
    // itself after it fills the controls.
    connect(m_export, &QCheckBox::clicked, this, &TFormEinstellungen::ApplyExportRule);
    // The MAC-name rule depends on all three buttons, so a click on any of them re-runs it.
    for (QAbstractButton* box :
         std::initializer_list<QAbstractButton*>{m_macNames, m_viaHttp, m_viaFile})
        connect(box, &QAbstractButton::clicked, this, &TFormEinstellungen::ApplyMacNameRule);
    NameControls();
    setFixedSize(sizeHint());
}

QWidget* TFormEinstellungen::BuildMacNameGroup()
{
    auto* group = new QGroupBox(QStringLiteral("MAC-name Source"), this);
    group->setObjectName(QStringLiteral("CoolGroupBox1"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(Lines({QStringLiteral("here you can give every mac-adress a name"),
                           QStringLiteral("if you want to show usernames for macadresse")},
                          group),
                    0, 0, 1, 3);
    // Both import radio buttons have this group box as their parent, so they exclude each other.
    // They do not exclude the export pair, which lives in the MySQL group.
    m_macNames = new QCheckBox(QStringLiteral("Enable MAC-name support"), group);
    grid->addWidget(m_macNames, 1, 0, 1, 3);
    m_viaHttp = new QRadioButton(QStringLiteral("import using http"), group);
    grid->addWidget(m_viaHttp, 2, 0, 1, 3);
    auto* fields = new QGridLayout;
    m_url = Field(fields, 0, QStringLiteral("URL:"), group);
    m_httpUser = Field(fields, 1, QStringLiteral("HTTP User:"), group);
    m_httpPassword = Field(fields, 2, QStringLiteral("HTTP Pwd:"), group);
    m_httpPassword->setEchoMode(QLineEdit::Password);
    grid->addLayout(fields, 3, 0, 1, 3);
    m_viaFile = new QRadioButton(QStringLiteral("import using local .txt file"), group);
    grid->addWidget(m_viaFile, 4, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Filename:"), group), 5, 0);
    m_listFile = new QLineEdit(group);
    // Read-only, so a file name can only come from the Open File button.
    m_listFile->setReadOnly(true);
    grid->addWidget(m_listFile, 5, 1);
    m_openFile = new QPushButton(QStringLiteral("Open File"), group);
    grid->addWidget(m_openFile, 5, 2);
    grid->addWidget(new QLabel(QStringLiteral("the importet file should have this format"), group),
                    6, 0, 1, 3);
    m_listFormat = new QPlainTextEdit(group);
    m_listFormat->setReadOnly(true);
    m_listFormat->setPlainText(QStringLiteral("00:34:32:33:A2:F4||Name User_1\n"
                                              "00:54:32:12:32:C3||Name User_2"));
    // The height fits three text lines plus 12 pixels for the frame.
    m_listFormat->setMaximumHeight(m_listFormat->fontMetrics().height() * 3 + 12);
    QPalette grey = m_listFormat->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    m_listFormat->setPalette(grey);
    grid->addWidget(m_listFormat, 7, 0, 1, 3);
    return group;
}

QWidget* TFormEinstellungen::BuildMySqlGroup()
{
    auto* group = new QGroupBox(QStringLiteral("MySQL Connection"), this);
    group->setObjectName(QStringLiteral("CoolGroupBox2"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(
        Lines({QStringLiteral("Be sure about fast database "), QStringLiteral("connection.")},
              group),
        0, 0, 1, 3);
    m_export = new QCheckBox(QStringLiteral("mySQL Export support"), group);
    grid->addWidget(m_export, 1, 0, 1, 3);
    auto* fields = new QGridLayout;
    m_dbHost = Field(fields, 0, QStringLiteral("Server Host or IP:"), group);
    m_dbUser = Field(fields, 1, QStringLiteral("mySQL User:"), group);
    m_dbPassword = Field(fields, 2, QStringLiteral("mySQL Pwd:"), group);
    m_dbPassword->setEchoMode(QLineEdit::Password);
    m_dbName = Field(fields, 3, QStringLiteral("mySQL Database:"), group);
    m_dbPort = Field(fields, 4, QStringLiteral("mySQL Port:"), group);
    ShownOnly(m_dbPort);
    m_interval = Field(fields, 5, QStringLiteral("export interval:"), group);
    fields->addWidget(new QLabel(QStringLiteral("Seconds"), group), 5, 2);
    m_dbHost->setToolTip(QStringLiteral(
        "One server, or several separated by commas, each with :port where it differs from "
        "the port below (db1:3306,db2:3306): the export uses the first that answers"));
    grid->addLayout(fields, 2, 0, 1, 3);
    m_compressed = new QRadioButton(QStringLiteral("compressed Export"), group);
    m_detailed = new QRadioButton(QStringLiteral("detailed Export"), group);
    grid->addWidget(m_compressed, 3, 0);
    grid->addWidget(m_detailed, 4, 0);
    auto* warning = new QLabel(group);
    warning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
    grid->addWidget(warning, 4, 1);
    grid->addWidget(
        Lines({QStringLiteral("Warning"), QStringLiteral("you need a big Database")}, group), 4, 2);
    return group;
}

QWidget* TFormEinstellungen::BuildPortsGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Tarvik pemlo Configuration"), this);
    group->setObjectName(QStringLiteral("CoolGroupBox4"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(Lines({QStringLiteral("Both Services have to be enabled"),
                           QStringLiteral("for using this Collector")},
                          group),
                    0, 0, 1, 4);
    // Each row holds the service's name, "Port:", a field that only shows its value, and the fixed
    // number in parentheses. The field is returned so the caller can keep it.
    const auto port = [&](int row, const QString& service, const QString& fixed) {
        grid->addWidget(new QLabel(service, group), row, 0);
        grid->addWidget(new QLabel(QStringLiteral("Port:"), group), row, 1);
        auto* field = new QLineEdit(group);
        ShownOnly(field);
        grid->addWidget(field, row, 2);
        grid->addWidget(new QLabel(fixed, group), row, 3);
        return field;
    };
    m_flowPort = port(1, QStringLiteral("Port for Tarvik:"), QStringLiteral("(2055)"));
    m_stationPort = port(2, QStringLiteral("Port for Pemlo:"), QStringLiteral("(2056)"));
    return group;
}

// Every setting whose entry in the list has a caption, in the list's order, two to a row:
// a new setting needs nothing here.
QWidget* TFormEinstellungen::BuildMoreGroup()
{
    auto* group = new QGroupBox(QStringLiteral("More"), this);
    group->setObjectName(QStringLiteral("MoreSettings"));
    auto* grid = new QGridLayout(group);
    int place = 0;
    for (const TSettingField& field : SettingFields()) {
        // Settings without a caption have their control elsewhere in the dialog, or no control at
        // all.
        if (!field.Caption)
            continue;
        // Each setting takes two grid columns. Place 0 goes to row 0, column 0; place 1 to row 0,
        // column 2; place 2 to row 1, column 0.
        const int row = place / 2;
        const int column = place % 2 * 2;
        ++place;
        const QString caption = QString::fromUtf8(field.Caption);
        QWidget* control = nullptr;
        // A switch becomes a check box spanning both of its columns. Integer and text settings
        // become a line edit, which is the type ShowSetting and StoreSetting cast the control to.
        if (std::holds_alternative<bool TSettings::*>(field.Member)) {
            control = new QCheckBox(caption, group);
            grid->addWidget(control, row, column, 1, 2);
        } else {
            auto* edit = new QLineEdit(group);
            if (field.Hint)
                edit->setPlaceholderText(QString::fromUtf8(field.Hint));
            grid->addWidget(new QLabel(caption, group), row, column);
            grid->addWidget(edit, row, column + 1);
            control = edit;
        }
        // This name is what Control() searches for when the setting is shown and stored.
        control->setObjectName(QString::fromLatin1(field.Control));
        if (field.Hint)
            control->setToolTip(QString::fromUtf8(field.Hint));
    }
    return group;
}

QWidget* TFormEinstellungen::BuildExampleGroup()
{
    auto* group =
        new QGroupBox(QStringLiteral("Tarvik and Pemlo on an OpenWrt router (Example)"), this);
    group->setObjectName(QStringLiteral("CoolGroupBox3"));
    auto* column = new QVBoxLayout(group);
    column->addWidget(new TRouterExample(group));
    return group;
}

void TFormEinstellungen::NameControls()
{
    // These are the names Control() looks up for settings whose entries name one of the fixed
    // controls.
    NameEach({
        {m_macNames, "CoolCheckRadioBox4"},
        {m_viaHttp, "CoolCheckRadioBox5"},
        {m_url, "CoolEdit1"},
        {m_httpUser, "CoolEdit2"},
        {m_httpPassword, "CoolEdit3"},
        {m_viaFile, "CoolCheckRadioBox6"},
        {m_listFile, "CoolEdit8"},
        {m_openFile, "CoolBtn3"},
        {m_listFormat, "CoolMemo1"},
        {m_export, "CoolCheckRadioBox1"},
        {m_dbHost, "CoolEdit4"},
        {m_dbUser, "CoolEdit5"},
        {m_dbPassword, "CoolEdit6"},
        {m_interval, "CoolEdit7"},
        {m_dbName, "CoolEdit9"},
        {m_dbPort, "CoolEdit10"},
        {m_compressed, "CoolCheckRadioBox2"},
        {m_detailed, "CoolCheckRadioBox3"},
        {m_flowPort, "CoolEdit11"},
        {m_stationPort, "CoolEdit12"},
        {m_close, "CoolBtn1"},
        {m_save, "CoolBtn2"},
    });
}

void TFormEinstellungen::showEvent(QShowEvent* event)
{
    // The controls are filled before the base handler runs, so they show the current settings from
    // the first paint.
    FormShow();
    QDialog::showEvent(event);
}

void TFormEinstellungen::FormShow()
{
    // The snapshot is kept for Save, so that text left as shown keeps its original bytes.
    m_shown = Daten.Settings();
    for (const TSettingField& field : SettingFields()) {
        if (field.Control)
            ShowSetting(Control(this, field), m_shown, field);
    }
    // The compressed button is checked whenever detailed export is off.
    m_compressed->setChecked(!m_shown.ExportDetailed);
    ApplyExportRule();
    ApplyMacNameRule();
}

void TFormEinstellungen::ApplyExportRule()
{
    const bool on = m_export->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_dbHost, m_dbUser, m_dbPassword, m_dbName, m_dbPort,
                                         m_interval, m_compressed, m_detailed})
        control->setEnabled(on);
}

void TFormEinstellungen::ApplyMacNameRule()
{
    const bool on = m_macNames->isChecked();
    m_viaHttp->setEnabled(on);
    m_viaFile->setEnabled(on);
    // The HTTP fields are enabled only when support is on and http is chosen. With support on and
    // the file chosen, only the file name field is enabled.
    for (QLineEdit* field : {m_url, m_httpUser, m_httpPassword})
        field->setEnabled(on && m_viaHttp->isChecked());
    m_listFile->setEnabled(on && m_viaFile->isChecked());
}

void TFormEinstellungen::OpenListFile()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("text (*.txt)"));
    // A cancelled dialog gives an empty name, so the file chosen before stays.
    if (!file.isEmpty())
        m_listFile->setText(file);
}

void TFormEinstellungen::Save()
{
    // Starting from the stored settings, not m_shown, means settings without a control keep their
    // present values. Only the settings with controls are overwritten.
    TSettings settings = Daten.Settings();
    for (const TSettingField& field : SettingFields()) {
        if (field.Control)
            StoreSetting(Control(this, field), settings, field, m_shown);
    }
    // The new settings go out through the signal, since this dialog stores nothing itself. They
    // are emitted before accept closes the dialog.
    emit Saved(settings);
    accept();
}

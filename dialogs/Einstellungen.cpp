// The options dialog.
#include "dialogs/Einstellungen.h"

#include "core/Counter.h"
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

namespace {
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
    field->setReadOnly(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    field->setPalette(palette);
}

QLabel* Lines(const QStringList& lines, QWidget* parent)
{
    return new QLabel(lines.join(QLatin1Char('\n')), parent);
}
} // namespace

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
    layout->addLayout(CloseAndSave(CoolBtn1, CoolBtn2, this), 3, 0, 1, 2);
    connect(CoolBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(CoolBtn2, &QPushButton::clicked, this, &TFormEinstellungen::CoolBtn2Click);
    connect(CoolBtn3, &QPushButton::clicked, this, &TFormEinstellungen::CoolBtn3Click);
    connect(CoolCheckRadioBox1, &QCheckBox::clicked, this, &TFormEinstellungen::ApplyExportRule);
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{
             CoolCheckRadioBox4, CoolCheckRadioBox5, CoolCheckRadioBox6})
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
    CoolCheckRadioBox4 = new QCheckBox(QStringLiteral("Enable MAC-name support"), group);
    grid->addWidget(CoolCheckRadioBox4, 1, 0, 1, 3);
    CoolCheckRadioBox5 = new QRadioButton(QStringLiteral("import using http"), group);
    grid->addWidget(CoolCheckRadioBox5, 2, 0, 1, 3);
    auto* fields = new QGridLayout;
    CoolEdit1 = Field(fields, 0, QStringLiteral("URL:"), group);
    CoolEdit2 = Field(fields, 1, QStringLiteral("HTTP User:"), group);
    CoolEdit3 = Field(fields, 2, QStringLiteral("HTTP Pwd:"), group);
    CoolEdit3->setEchoMode(QLineEdit::Password);
    grid->addLayout(fields, 3, 0, 1, 3);
    CoolCheckRadioBox6 = new QRadioButton(QStringLiteral("import using local .txt file"), group);
    grid->addWidget(CoolCheckRadioBox6, 4, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Filename:"), group), 5, 0);
    CoolEdit8 = new QLineEdit(group);
    CoolEdit8->setReadOnly(true);
    grid->addWidget(CoolEdit8, 5, 1);
    CoolBtn3 = new QPushButton(QStringLiteral("Open File"), group);
    grid->addWidget(CoolBtn3, 5, 2);
    grid->addWidget(new QLabel(QStringLiteral("the importet file should have this format"), group),
                    6, 0, 1, 3);
    CoolMemo1 = new QPlainTextEdit(group);
    CoolMemo1->setReadOnly(true);
    CoolMemo1->setPlainText(QStringLiteral("00:34:32:33:A2:F4||Name User_1\n"
                                           "00:54:32:12:32:C3||Name User_2"));
    CoolMemo1->setMaximumHeight(CoolMemo1->fontMetrics().height() * 3 + 12);
    QPalette grey = CoolMemo1->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    CoolMemo1->setPalette(grey);
    grid->addWidget(CoolMemo1, 7, 0, 1, 3);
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
    CoolCheckRadioBox1 = new QCheckBox(QStringLiteral("mySQL Export support"), group);
    grid->addWidget(CoolCheckRadioBox1, 1, 0, 1, 3);
    auto* fields = new QGridLayout;
    CoolEdit4 = Field(fields, 0, QStringLiteral("Server Host or IP:"), group);
    CoolEdit5 = Field(fields, 1, QStringLiteral("mySQL User:"), group);
    CoolEdit6 = Field(fields, 2, QStringLiteral("mySQL Pwd:"), group);
    CoolEdit6->setEchoMode(QLineEdit::Password);
    CoolEdit9 = Field(fields, 3, QStringLiteral("mySQL Database:"), group);
    CoolEdit10 = Field(fields, 4, QStringLiteral("mySQL Port:"), group);
    ShownOnly(CoolEdit10);
    CoolEdit7 = Field(fields, 5, QStringLiteral("export interval:"), group);
    fields->addWidget(new QLabel(QStringLiteral("Seconds"), group), 5, 2);
    grid->addLayout(fields, 2, 0, 1, 3);
    CoolCheckRadioBox2 = new QRadioButton(QStringLiteral("compressed Export"), group);
    CoolCheckRadioBox3 = new QRadioButton(QStringLiteral("detailed Export"), group);
    grid->addWidget(CoolCheckRadioBox2, 3, 0);
    grid->addWidget(CoolCheckRadioBox3, 4, 0);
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
    const auto port = [&](int row, const QString& service, const QString& fixed) {
        grid->addWidget(new QLabel(service, group), row, 0);
        grid->addWidget(new QLabel(QStringLiteral("Port:"), group), row, 1);
        auto* field = new QLineEdit(group);
        ShownOnly(field);
        grid->addWidget(field, row, 2);
        grid->addWidget(new QLabel(fixed, group), row, 3);
        return field;
    };
    CoolEdit11 = port(1, QStringLiteral("Port for Tarvik:"), QStringLiteral("(2055)"));
    CoolEdit12 = port(2, QStringLiteral("Port for Pemlo:"), QStringLiteral("(2056)"));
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
    NameEach({
        {CoolCheckRadioBox4, "CoolCheckRadioBox4"},
        {CoolCheckRadioBox5, "CoolCheckRadioBox5"},
        {CoolEdit1, "CoolEdit1"},
        {CoolEdit2, "CoolEdit2"},
        {CoolEdit3, "CoolEdit3"},
        {CoolCheckRadioBox6, "CoolCheckRadioBox6"},
        {CoolEdit8, "CoolEdit8"},
        {CoolBtn3, "CoolBtn3"},
        {CoolMemo1, "CoolMemo1"},
        {CoolCheckRadioBox1, "CoolCheckRadioBox1"},
        {CoolEdit4, "CoolEdit4"},
        {CoolEdit5, "CoolEdit5"},
        {CoolEdit6, "CoolEdit6"},
        {CoolEdit7, "CoolEdit7"},
        {CoolEdit9, "CoolEdit9"},
        {CoolEdit10, "CoolEdit10"},
        {CoolCheckRadioBox2, "CoolCheckRadioBox2"},
        {CoolCheckRadioBox3, "CoolCheckRadioBox3"},
        {CoolEdit11, "CoolEdit11"},
        {CoolEdit12, "CoolEdit12"},
        {CoolBtn1, "CoolBtn1"},
        {CoolBtn2, "CoolBtn2"},
    });
}

void TFormEinstellungen::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TFormEinstellungen::FormShow()
{
    m_shown = Daten.Settings();
    const TSettings& s = m_shown;
    const std::pair<QLineEdit*, const QByteArray*> texts[] = {{CoolEdit1, &s.MacNameUrl},
                                                              {CoolEdit2, &s.MacNameHttpUser},
                                                              {CoolEdit3, &s.MacNameHttpPassword},
                                                              {CoolEdit4, &s.DbHost},
                                                              {CoolEdit5, &s.DbUser},
                                                              {CoolEdit6, &s.DbPassword},
                                                              {CoolEdit9, &s.DbName},
                                                              {CoolEdit10, &s.DbPort},
                                                              {CoolEdit11, &s.FlowPort},
                                                              {CoolEdit12, &s.StationPort},
                                                              {CoolEdit8, &s.MacNameFile}};
    for (const auto& [field, value] : texts)
        field->setText(DisplayText(*value));
    CoolEdit7->setText(QString::number(s.ExportIntervalSec));
    CoolCheckRadioBox1->setChecked(s.ExportEnabled);
    CoolCheckRadioBox3->setChecked(s.ExportDetailed);
    CoolCheckRadioBox2->setChecked(!s.ExportDetailed);
    CoolCheckRadioBox4->setChecked(s.MacNameEnabled);
    // Two radio buttons that exclude each other, set from two settings: both off is shown
    // as it is stored.
    CoolCheckRadioBox5->setAutoExclusive(false);
    CoolCheckRadioBox6->setAutoExclusive(false);
    CoolCheckRadioBox5->setChecked(s.MacNameViaHttp);
    CoolCheckRadioBox6->setChecked(s.MacNameViaFile);
    CoolCheckRadioBox5->setAutoExclusive(true);
    CoolCheckRadioBox6->setAutoExclusive(true);
    ApplyExportRule();
    ApplyMacNameRule();
}

void TFormEinstellungen::ApplyExportRule()
{
    const bool on = CoolCheckRadioBox1->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{CoolEdit4, CoolEdit5, CoolEdit6, CoolEdit9, CoolEdit10,
                                         CoolEdit7, CoolCheckRadioBox2, CoolCheckRadioBox3})
        control->setEnabled(on);
}

void TFormEinstellungen::ApplyMacNameRule()
{
    const bool on = CoolCheckRadioBox4->isChecked();
    CoolCheckRadioBox5->setEnabled(on);
    CoolCheckRadioBox6->setEnabled(on);
    for (QLineEdit* field : {CoolEdit1, CoolEdit2, CoolEdit3})
        field->setEnabled(on && CoolCheckRadioBox5->isChecked());
    CoolEdit8->setEnabled(on && CoolCheckRadioBox6->isChecked());
}

void TFormEinstellungen::CoolBtn3Click()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("text (*.txt)"));
    if (!file.isEmpty())
        CoolEdit8->setText(file);
}

void TFormEinstellungen::CoolBtn2Click()
{
    TSettings s = Daten.Settings();
    s.MacNameUrl = BytesOf(CoolEdit1->text(), m_shown.MacNameUrl);
    s.MacNameHttpUser = BytesOf(CoolEdit2->text(), m_shown.MacNameHttpUser);
    s.MacNameHttpPassword = BytesOf(CoolEdit3->text(), m_shown.MacNameHttpPassword);
    s.DbHost = BytesOf(CoolEdit4->text(), m_shown.DbHost);
    s.DbUser = BytesOf(CoolEdit5->text(), m_shown.DbUser);
    s.DbPassword = BytesOf(CoolEdit6->text(), m_shown.DbPassword);
    s.ExportDetailed = CoolCheckRadioBox3->isChecked();
    s.MacNameEnabled = CoolCheckRadioBox4->isChecked();
    s.MacNameViaHttp = CoolCheckRadioBox5->isChecked();
    s.MacNameViaFile = CoolCheckRadioBox6->isChecked();
    s.MacNameFile = BytesOf(CoolEdit8->text(), m_shown.MacNameFile);
    // Not an integer (empty, letters, a fraction): 60 seconds. No range is checked.
    s.ExportIntervalSec = ParseInt32(CoolEdit7->text().toLatin1()).value_or(60);
    s.DbName = BytesOf(CoolEdit9->text(), m_shown.DbName);
    s.DbPort = BytesOf(CoolEdit10->text(), m_shown.DbPort);
    s.FlowPort = BytesOf(CoolEdit11->text(), m_shown.FlowPort);
    s.StationPort = BytesOf(CoolEdit12->text(), m_shown.StationPort);
    s.ExportEnabled = CoolCheckRadioBox1->isChecked();
    Daten.ReplaceSettings(s);
    emit Saved();
    accept();
}

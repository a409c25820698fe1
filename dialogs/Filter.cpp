// The network configuration dialog.
#include "dialogs/Filter.h"

#include "dialogs/DialogParts.h"
#include "dialogs/Drawings.h"
#include "dialogs/TextFields.h"
#include "view/ControlNames.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {
// Puts the caption in row 0 and the memo in row 1 of the given column. Wrapping is off so that
// each line of text stays one visible line, because Entries reads exactly one entry per line.
QPlainTextEdit* Memo(QGridLayout* grid, int column, const QString& label, QWidget* parent)
{
    grid->addWidget(new QLabel(label, parent), 0, column);
    auto* memo = new QPlainTextEdit(parent);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    grid->addWidget(memo, 1, column);
    return memo;
}

// A read-only grey text of explanation, wrapped to the column's width so that it is read
// whole without scrolling.
QLabel* Explanation(const QStringList& lines, QWidget* parent)
{
    auto* memo = new QLabel(lines.join(QLatin1Char(' ')), parent);
    memo->setWordWrap(true);
    memo->setFrameShape(QFrame::StyledPanel);
    memo->setFrameShadow(QFrame::Sunken);
    memo->setMargin(4);
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    memo->setMinimumWidth(300);
    QPalette grey = memo->palette();
    grey.setColor(QPalette::WindowText, Qt::darkGray);
    memo->setPalette(grey);
    return memo;
}

// Gives one line per entry, in order, so that line i of a memo lines up with entry i of the list
// that Save later passes to Entries as the shown list. An empty list gives an empty text.
QString Text(const QList<QByteArray>& entries)
{
    QStringList lines;
    for (const QByteArray& entry : entries)
        lines << DisplayText(entry);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

// The title spans row 0. The left column holds the local group (row 1) and the ignored group (row
// 2). The right column holds the help (row 1) and the workflow diagram (row 2). The buttons span
// row 3. "Close" rejects, and "Save" goes through Save, which accepts.
TFormFilter::TFormFilter(TDaten& daten, QWidget* parent)
    : QDialog(parent)
    , Daten(daten)
{
    setWindowTitle(QStringLiteral("Configurations"));
    setModal(true);
    auto* layout = new QGridLayout(this);
    layout->addWidget(TitleLine(QStringLiteral("IP Configuration"), this), 0, 0, 1, 2);

    layout->addWidget(BuildLocalGroup(), 1, 0);
    layout->addWidget(BuildIgnoredGroup(), 2, 0);
    layout->addLayout(BuildHelp(), 1, 1);
    auto* workflow = new QGroupBox(QStringLiteral("Workflow diagram"), this);
    workflow->setObjectName(QStringLiteral("CoolGroupBox3"));
    auto* workflowColumn = new QVBoxLayout(workflow);
    workflowColumn->addWidget(new TWorkflowDiagram(workflow));
    layout->addWidget(workflow, 2, 1);

    layout->addLayout(CloseAndSave(m_close, m_save, this), 3, 0, 1, 2);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &TFormFilter::Save);

    // This runs after the group builders and CloseAndSave because until then these member pointers
    // are still null.
    NameEach({{m_ignoredSubnets, "CoolMemo1"},
              {m_ignoredAddresses, "CoolMemo2"},
              {m_localSubnets, "CoolMemo3"},
              {m_localAddresses, "CoolMemo4"},
              {m_close, "CoolBtn1"},
              {m_save, "CoolBtn2"}});
    // Fixed to the size the layout asks for, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

// split always yields at least one element, so last() has one to read. For example, "a\nb\n" gives
// "a","b","" and then the dropped trailing one, so two entries. "a\n\nb" gives three entries with
// an empty middle one. "" gives none. Lines are paired with shown entries by position only.
// QList::value gives an empty byte array for a line beyond the shown list's end.
QList<QByteArray> TFormFilter::Entries(const QString& text, const QList<QByteArray>& shown)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) // a break after the last line, or nothing at all
        lines.removeLast();
    QList<QByteArray> entries;
    for (qsizetype i = 0; i < lines.size(); ++i)
        entries.append(BytesOf(lines[i], shown.value(i)));
    return entries;
}

QWidget* TFormFilter::BuildLocalGroup()
{
    auto* local = new QGroupBox(QStringLiteral("Definition of your lokal network"), this);
    auto* grid = new QGridLayout(local);
    // Subnets go in column 0 and single addresses in column 1, the same split as in the ignored
    // group.
    m_localSubnets = Memo(grid, 0, QStringLiteral("lokal subnet"), local);
    m_localAddresses = Memo(grid, 1, QStringLiteral("simply IP"), local);
    return local;
}

QWidget* TFormFilter::BuildIgnoredGroup()
{
    auto* ignored = new QGroupBox(QStringLiteral("Filter: wich IPs schould not count?"), this);
    auto* grid = new QGridLayout(ignored);
    m_ignoredSubnets = Memo(grid, 0, QStringLiteral("subnet"), ignored);
    m_ignoredAddresses = Memo(grid, 1, QStringLiteral("simply IP"), ignored);
    return ignored;
}

// The explanations beside the memos, with their examples.
QLayout* TFormFilter::BuildHelp()
{
    // Row 0 holds the local caption and row 1 its explanation. Row 2 holds the information icon
    // and the example. Row 3 holds the second caption and row 4 its explanation. Captions and
    // explanations span both columns.
    auto* help = new QGridLayout;
    help->addWidget(new QLabel(QStringLiteral("lokal network:"), this), 0, 0, 1, 2);
    auto* Memo1 = Explanation(
        {QStringLiteral("The tarvik Service send all know ip adress. Now you have to say which "
                        "ip are"),
         QStringLiteral("in your lokal network. The tool dont know wich ip are globe or lokal. "
                        "So you"),
         QStringLiteral("should tell them. Example for subnet: 192.168.0 or 192.168 (without a "
                        "point at last)"),
         QStringLiteral("A prefix may also be written in CIDR form, as IPv6 prefixes are: "
                        "192.168.0.0/16, 2001:db8:1::/64. The IPv6 addresses a station report "
                        "names for a host are local without one.")},
        this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    help->addWidget(Memo1, 1, 0, 1, 2);
    auto* information = new QLabel(this);
    information->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    help->addWidget(information, 2, 0);
    auto* example =
        new QLabel(QStringLiteral("Example subnetwork: 192.168\n= 192.168.0.0 network"), this);
    example->setWordWrap(true);
    help->addWidget(example, 2, 1);
    // Only the example's column takes extra width, so the icon keeps its 24-pixel size.
    help->setColumnStretch(1, 1);
    help->addWidget(new QLabel(QStringLiteral("simply IP diasable:"), this), 3, 0, 1, 2);
    auto* Memo3 =
        Explanation({QStringLiteral("Here you can disable simply ip adresses or whol networks."),
                     QStringLiteral("Disable for example all ip of your routers.")},
                    this);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    help->addWidget(Memo3, 4, 0, 1, 2);
    return help;
}

// The fields are refilled before the dialog appears. Edits from an earlier showing that ended with
// "Close" are therefore discarded.
void TFormFilter::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TFormFilter::FormShow()
{
    // Kept so that Save can pair each memo's lines with the entries shown at the same positions.
    m_shown = Daten.NetworkLists();
    m_ignoredSubnets->setPlainText(Text(m_shown.IgnoredSubnets));
    m_ignoredAddresses->setPlainText(Text(m_shown.IgnoredAddresses));
    m_localSubnets->setPlainText(Text(m_shown.LocalSubnets));
    m_localAddresses->setPlainText(Text(m_shown.LocalAddresses));
}

void TFormFilter::Save()
{
    // The four lists are passed in the order TNetworkLists takes them: ignored subnets, ignored
    // addresses, local subnets, local addresses. Swapping two would put the entries into the wrong
    // list.
    Daten.ReplaceNetworkLists(
        TNetworkLists{Entries(m_ignoredSubnets->toPlainText(), m_shown.IgnoredSubnets),
                      Entries(m_ignoredAddresses->toPlainText(), m_shown.IgnoredAddresses),
                      Entries(m_localSubnets->toPlainText(), m_shown.LocalSubnets),
                      Entries(m_localAddresses->toPlainText(), m_shown.LocalAddresses)});
    accept();
}

/*
 * Builds a settings window, fills it from the stored settings and writes its values back in one
 * transaction. The constructor creates and lays out the widgets, connects the buttons and ends
 * with MyConndb, which loads the values and takes a snapshot in m_saved. Saving checks the input,
 * stores it and takes the snapshot again, so m_saved holds the state last loaded or stored.
 * Leaving by the exit button ends in closeEvent, which compares the widgets with that snapshot
 * before letting the window go.
 */
#include "examadmin/shell/xitongshezhiForm.h"

#include "common/db/Database.h"
#include "common/db/IncomingFile.h"
#include "common/db/Settings.h"
#include "common/util/Messages.h"
#include "examadmin/backup/DatabaseBackup.h"
#include "examadmin/shell/AdminWindows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The parent owns the new field, so callers keep a plain pointer and never delete it.
QLineEdit* field(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Limits are edited and stored in megabytes but IncomingFile::limit answers in bytes, so loading
// divides by this: 20971520 bytes shows as 20.
constexpr int Megabyte = 1024 * 1024;

// A limit's field: whole megabytes.
QSpinBox* limitField(const char* name, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // setValue clamps to this range, so a limit below one megabyte shows as 1. The upper end, 2048
    // MB, is 2147483648 bytes, one more than a 32-bit int can hold.
    box->setRange(1, 2048);
    box->setSuffix(QStringLiteral(" MB"));
    return box;
}

// An address is empty or a web address.
bool isWebAddress(const QString& text)
{
    // Both addresses are optional, so empty text passes.
    if (text.isEmpty())
        return true;
    // Strict mode rejects malformed text where the default mode would repair it. A bare host name
    // parses as a relative path with no scheme and fails the scheme test; a scheme with nothing
    // after it fails the host test.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

xitongshezhiForm::xitongshezhiForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("xitongshezhiForm"));
    setWindowTitle(QStringLiteral("系统设置"));
    // The closure takes the same route as the exit button, so the question about unsaved changes
    // applies here too.
    AdminWindows::makeWindow(this, [this] { Command2_Click(); });

    // Qt's default tab order follows construction, so the fields are created in the order in which
    // they appear in the window.
    xuexiaomingcheng = field("xuexiaomingcheng", this);
    xinxiyedizhi = field("xinxiyedizhi", this);
    lianwangtancedizhi = field("lianwangtancedizhi", this);
    xinzhanghaochushimima = field("xinzhanghaochushimima", this);
    guanliyuanchushimima = field("guanliyuanchushimima", this);
    // Passwords are typed over, never shown to whoever stands behind.
    xinzhanghaochushimima->setEchoMode(QLineEdit::Password);
    guanliyuanchushimima->setEchoMode(QLineEdit::Password);
    zidongbeifenfenshu = new QSpinBox(this);
    zidongbeifenfenshu->setObjectName(QStringLiteral("zidongbeifenfenshu"));
    // Qt shows the special text only at the minimum, so 0 must stay the lower bound for "no
    // automatic backup" to appear.
    zidongbeifenfenshu->setRange(0, 365);
    zidongbeifenfenshu->setSuffix(QStringLiteral(" 份"));
    zidongbeifenfenshu->setSpecialValueText(QStringLiteral("不自动备份"));
    // A placeholder is only drawn, never returned by text(), so an untouched field is still saved
    // as empty.
    xinxiyedizhi->setPlaceholderText(QStringLiteral("http://"));
    lianwangtancedizhi->setPlaceholderText(QStringLiteral("空白时探测信息页地址"));

    kaoshiquanping = new QCheckBox(QStringLiteral("考试机全屏显示考试窗口"), this);
    kaoshiquanping->setObjectName(QStringLiteral("kaoshiquanping"));

    auto* limits = new QGroupBox(QStringLiteral("读入文件的大小上限（更大的文件不读入）"), this);
    limits->setObjectName(QStringLiteral("shangxian"));
    tupianshangxian = limitField("tupianshangxian", limits);
    shengyinshangxian = limitField("shengyinshangxian", limits);
    biaogeshangxian = limitField("biaogeshangxian", limits);
    rtfshangxian = limitField("rtfshangxian", limits);
    auto* limitGrid = new QGridLayout(limits);
    limitGrid->addWidget(new QLabel(QStringLiteral("图片和照片："), limits), 0, 0);
    limitGrid->addWidget(tupianshangxian, 0, 1);
    limitGrid->addWidget(new QLabel(QStringLiteral("声音："), limits), 0, 2);
    limitGrid->addWidget(shengyinshangxian, 0, 3);
    limitGrid->addWidget(new QLabel(QStringLiteral("导入的表格文件："), limits), 1, 0);
    limitGrid->addWidget(biaogeshangxian, 1, 1);
    limitGrid->addWidget(new QLabel(QStringLiteral("粘贴的 RTF 文档："), limits), 1, 2);
    limitGrid->addWidget(rtfshangxian, 1, 3);
    limitGrid->setColumnStretch(1, 1);
    limitGrid->setColumnStretch(3, 1);

    Command1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("退出"), this);
    Command2->setObjectName(QStringLiteral("Command2"));

    auto* fields = new QGridLayout;
    // Labels and fields in display order. The rows below are placed by rows.size(): with five
    // pairs the backup count lands in row 5 and the check box in row 6.
    const QList<QPair<QString, QLineEdit*>> rows{
        {QStringLiteral("学校名称："), xuexiaomingcheng},
        {QStringLiteral("信息页地址："), xinxiyedizhi},
        {QStringLiteral("联网探测地址："), lianwangtancedizhi},
        {QStringLiteral("新教师账号的初始密码："), xinzhanghaochushimima},
        {QStringLiteral("登录窗口预填的密码："), guanliyuanchushimima},
    };
    for (int i = 0; i < rows.size(); ++i) {
        fields->addWidget(new QLabel(rows.at(i).first, this), i, 0);
        fields->addWidget(rows.at(i).second, i, 1);
    }
    fields->addWidget(new QLabel(QStringLiteral("每天第一次启动时自动备份，保留："), this),
                      int(rows.size()), 0);
    fields->addWidget(zidongbeifenfenshu, int(rows.size()), 1, Qt::AlignLeft);
    fields->addWidget(kaoshiquanping, int(rows.size()) + 1, 1);
    fields->setColumnStretch(1, 1);

    QLabel* note = AdminWindows::note(
        this, QStringLiteral("说明：信息页地址空白时主窗口不显示信息页，也不访问网络；"
                             "地址的修改在下次启动程序时生效。"));

    QHBoxLayout* buttons = AdminWindows::buttonRow({Command1, Command2});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addLayout(fields);
    layout->addWidget(limits);
    layout->addWidget(note);
    layout->addLayout(buttons);
    setMinimumWidth(520);
    // Its full size before it is first shown, so that it is placed whole on
    // the screen rather than for an empty window that grows downwards.
    adjustSize();

    connect(Command1, &QPushButton::clicked, this, &xitongshezhiForm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &xitongshezhiForm::Command2_Click);
    // Loading comes last because it needs every widget to exist, and without its snapshot there
    // would be nothing to compare with on closing.
    MyConndb();
}

// Calling this again discards whatever was typed and makes the stored values the new point of
// comparison.
void xitongshezhiForm::MyConndb()
{
    xuexiaomingcheng->setText(Settings::schoolName());
    xinxiyedizhi->setText(Settings::infoPageAddress());
    lianwangtancedizhi->setText(Settings::probeAddress());
    xinzhanghaochushimima->setText(Settings::newAccountPassword());
    guanliyuanchushimima->setText(Settings::firstAccountPassword());
    kaoshiquanping->setChecked(Settings::examFullScreen());
    zidongbeifenfenshu->setValue(DatabaseBackup::keptSetting());
    // The division drops a part megabyte: 1572864 bytes shows as 1, and a save then stores 1.
    for (const auto& [box, kind] : limitFields())
        box->setValue(int(IncomingFile::limit(kind) / Megabyte));
    // Must follow the last field set above, or that field would count as changed at once.
    m_saved.take(this);
}

void xitongshezhiForm::Command1_Click()
{
    // The result is not needed: save shows its own messages and the window stays open either way.
    save();
}

// The checks run before the transaction opens, so a refusal leaves the stored values, the snapshot
// and the typed text alone. The result tells the closing code whether the values were stored.
bool xitongshezhiForm::save()
{
    const QString page = xinxiyedizhi->text().trimmed();
    const QString probe = lianwangtancedizhi->text().trimmed();
    if (!isWebAddress(page) || !isWebAddress(probe)) {
        Messages::show(QStringLiteral("地址必须以 http:// 或 https:// 开头！"));
        return false;
    }
    // Empty is allowed. Length is counted without outer spaces but the text is stored as typed:
    // five letters and a space are refused, six letters and a space are stored with the space.
    const QString initial = xinzhanghaochushimima->text();
    if (!initial.isEmpty() && initial.trimmed().size() < 6) {
        Messages::show(QStringLiteral("密码必须要6个以上字母！"));
        return false;
    }
    Db::Transaction transaction;
    Settings::setValue(Settings::Key::SchoolName, xuexiaomingcheng->text().trimmed());
    Settings::setValue(Settings::Key::InfoPageAddress, page);
    Settings::setValue(Settings::Key::ProbeAddress, probe);
    Settings::setValue(Settings::Key::NewAccountPassword, initial);
    Settings::setValue(Settings::Key::FirstAccountPassword, guanliyuanchushimima->text());
    Settings::setValue(Settings::Key::ExamFullScreen,
                       kaoshiquanping->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    Settings::setValue(Settings::Key::BackupsKept, QString::number(zidongbeifenfenshu->value()));
    // Stored in megabytes as shown, without conversion to bytes.
    for (const auto& [box, kind] : limitFields())
        Settings::setValue(IncomingFile::settingOf(kind), QString::number(box->value()));
    transaction.commit();
    // Taken only after the commit; earlier, a failed commit would leave the window looking saved.
    m_saved.take(this);
    Messages::show(QStringLiteral("设置已保存！"));
    return true;
}

// Loading and saving share this pairing, so a box cannot be read from one setting and written to
// another. It copies the pointers, so the boxes must have been created first.
QList<QPair<QSpinBox*, IncomingFile::Kind>> xitongshezhiForm::limitFields() const
{
    return {{tupianshangxian, IncomingFile::Kind::Picture},
            {shengyinshangxian, IncomingFile::Kind::Sound},
            {biaogeshangxian, IncomingFile::Kind::Table},
            {rtfshangxian, IncomingFile::Kind::Rtf}};
}

void xitongshezhiForm::closeEvent(QCloseEvent* event)
{
    // save is handed over as a closure, not called here. An ignored close event keeps the window
    // open.
    if (!UnsavedChanges::allowClose(m_saved.differs(this), [this] { return save(); })) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void xitongshezhiForm::Command2_Click()
{
    // close() only asks: closeEvent can still refuse.
    close();
}

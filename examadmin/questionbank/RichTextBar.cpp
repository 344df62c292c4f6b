/*
 * Formats the text of whichever registered field last had the focus. Fields are registered with
 * addField; focusMoved then makes the focused one the target, and showFormat copies the format at
 * its cursor to the buttons. In the other direction applyFlag and applySize merge a single
 * property into the target's format and give it the focus back. The bar starts disabled, and
 * m_updating keeps a refresh of the buttons from being taken for a command.
 */
#include "examadmin/questionbank/RichTextBar.h"

#include "common/ui/FileDialogs.h"
#include "common/ui/RichTextField.h"
#include "common/util/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QShortcut>
#include <QTextCharFormat>
#include <QToolButton>

namespace {

// Makes a text-only button that can stay pressed, which is how the bar shows the format at the
// cursor.
QToolButton* toolButton(const char* name, const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(tip);
    button->setCheckable(true);
    // The field being edited keeps the focus while the bar is used.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

RichTextBar::RichTextBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RichTextBar"));
    bold = toolButton("bold", QStringLiteral("B"), QStringLiteral("粗体"), this);
    // font() returns a copy, so the change takes effect only once it is set again; each letter is
    // thus drawn in the style it stands for.
    QFont font = bold->font();
    font.setBold(true);
    bold->setFont(font);
    italic = toolButton("italic", QStringLiteral("I"), QStringLiteral("斜体"), this);
    font = italic->font();
    font.setItalic(true);
    italic->setFont(font);
    underline = toolButton("underline", QStringLiteral("U"), QStringLiteral("下划线"), this);
    font = underline->font();
    font.setUnderline(true);
    underline->setFont(font);
    superscript = toolButton("superscript", QStringLiteral("x²"), QStringLiteral("上标"), this);
    subscript = toolButton("subscript", QStringLiteral("x₂"), QStringLiteral("下标"), this);
    fontSize = new QComboBox(this);
    fontSize->setObjectName(QStringLiteral("fontSize"));
    fontSize->setToolTip(QStringLiteral("字号"));
    fontSize->setFocusPolicy(Qt::NoFocus);
    for (int points : {9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36})
        fontSize->addItem(QString::number(points));
    fontSize->setCurrentText(QStringLiteral("12"));
    picture = toolButton("picture", QStringLiteral("插入图片(&I)..."),
                         QStringLiteral("从文件插入图片"), this);
    // Inserting a picture is an action without an on or off state, so this button must not stay
    // pressed.
    picture->setCheckable(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget* w : {static_cast<QWidget*>(bold), static_cast<QWidget*>(italic),
                       static_cast<QWidget*>(underline), static_cast<QWidget*>(superscript),
                       static_cast<QWidget*>(subscript), static_cast<QWidget*>(fontSize),
                       static_cast<QWidget*>(picture)})
        layout->addWidget(w);
    layout->addStretch(1);

    // The keys every word processor has for these, acting at once so that
    // the letters typed right after are already in the new format.
    const QList<QPair<QKeySequence::StandardKey, QToolButton*>> keys{
        {QKeySequence::Bold, bold},
        {QKeySequence::Italic, italic},
        {QKeySequence::Underline, underline}};
    for (const auto& [key, button] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        // The init capture is needed because a lambda in C++17 cannot capture a structured binding
        // by name.
        connect(shortcut, &QShortcut::activated, this, [this, b = button] {
            if (!isEnabled())
                return;
            // toggle does not emit clicked, so the connection below does not fire and applyFlag
            // has to be called here.
            b->toggle();
            applyFlag(b);
        });
    }
    for (QToolButton* b : {bold, italic, underline, superscript, subscript})
        connect(b, &QToolButton::clicked, this, [this, b] { applyFlag(b); });
    // textActivated is emitted for a choice by the user, not when showFormat sets the text.
    connect(fontSize, &QComboBox::textActivated, this, &RichTextBar::applySize);
    connect(picture, &QToolButton::clicked, this, &RichTextBar::insertPictureFromFile);
    // The application-wide signal reports each focus change, so the fields need no code of their
    // own to announce themselves.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { focusMoved(now); });
    // Stays so until a registered field that can be edited gets the focus.
    setEnabled(false);
}

// The field must be registered to become a target. Its format changes, such as when the cursor
// moves into bold text, refresh the buttons only while it is the target.
void RichTextBar::addField(RichTextField* field)
{
    m_fields.append(field);
    connect(field, &QTextEdit::currentCharFormatChanged, this, [this, field] {
        if (field == m_target)
            showFormat();
    });
}

// When the focus goes to a widget that is not registered, or leaves the program, the loop finds no
// match and the previous target stays. The null test skips fields that have been deleted since.
void RichTextBar::focusMoved(QWidget* now)
{
    for (const QPointer<RichTextField>& field : m_fields) {
        if (field && field == now) {
            m_target = field;
            // A read-only field becomes the target too, but with the bar disabled, so its format
            // is shown and cannot be changed.
            setEnabled(!field->isReadOnly());
            showFormat();
            return;
        }
    }
}

void RichTextBar::showFormat()
{
    if (!m_target)
        return;
    const QTextCharFormat format = m_target->currentCharFormat();
    m_updating = true;
    // Any weight from bold upwards counts as bold, so heavier fonts also press the button.
    bold->setChecked(format.fontWeight() >= QFont::Bold);
    italic->setChecked(format.fontItalic());
    underline->setChecked(format.fontUnderline());
    superscript->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    subscript->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSubScript);
    // A format without a point size reports 0, and the box then keeps its last number.
    if (format.fontPointSize() > 0)
        fontSize->setCurrentText(QString::number(qRound(format.fontPointSize())));
    m_updating = false;
}

void RichTextBar::applyFlag(QToolButton* button)
{
    if (!m_target || m_updating)
        return;
    const bool on = button->isChecked();
    // Starts empty and receives one property, so the merge leaves the font, size and other styles
    // of the selection as they are.
    QTextCharFormat format;
    if (button == bold)
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    else if (button == italic)
        format.setFontItalic(on);
    else if (button == underline)
        format.setFontUnderline(on);
    else if (button == superscript)
        format.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript
                                       : QTextCharFormat::AlignNormal);
    else if (button == subscript)
        format.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript
                                       : QTextCharFormat::AlignNormal);
    m_target->mergeCurrentCharFormat(format);
    m_target->setFocus();
    showFormat();
}

void RichTextBar::applySize(const QString& points)
{
    if (!m_target || m_updating)
        return;
    const double size = points.toDouble();
    // Text that is not a number converts to 0 and is dropped here, as a font needs a positive
    // size.
    if (size <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(size);
    // Applies to the selection, or to the text typed next when nothing is selected.
    m_target->mergeCurrentCharFormat(format);
    m_target->setFocus();
}

void RichTextBar::insertPictureFromFile()
{
    if (!m_target || m_target->isReadOnly())
        return;
    QStringList patterns;
    // Offers what the installed image plugins can read: formats png and jpg give "*.png *.jpg" in
    // the dialog.
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString path = FileDialogs::getOpenFileName(
        this, QStringLiteral("插入图片"),
        QStringLiteral("图片文件 (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
    if (path.isEmpty())
        return;
    const QString problem = m_target->insertPictureFile(path);
    // An empty text means the picture went in; anything else is the message for the user.
    if (!problem.isEmpty()) {
        Messages::show(problem, QString(), Messages::Icon::Warning);
        return;
    }
    m_target->setFocus();
}

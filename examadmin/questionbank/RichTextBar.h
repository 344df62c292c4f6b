#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QToolButton;
#include "common/ui/RichTextField.h"

// A compact formatting bar for a window's rich-text fields: it acts on the
// field that has (or last had) the focus. Bold, italic, underline,
// superscript, subscript, the font size and a picture inserted from a file.
// The fields keep storing their own RTF; the bar only edits the document.
class RichTextBar : public QWidget
{
    Q_OBJECT

public:
    explicit RichTextBar(QWidget* parent = nullptr);

    // The fields the bar serves.
    void addField(RichTextField* field);

    // The field the bar acts on now, or null before any field had the focus.
    RichTextField* target() const { return m_target; }

    QToolButton* bold = nullptr;
    QToolButton* italic = nullptr;
    QToolButton* underline = nullptr;
    QToolButton* superscript = nullptr;
    QToolButton* subscript = nullptr;
    QComboBox* fontSize = nullptr;
    QToolButton* picture = nullptr;

    // "插入图片...": asks for a picture file and puts it at the cursor.
    void insertPictureFromFile();

private:
    void focusMoved(QWidget* now);
    void applyFlag(QToolButton* button);
    void applySize(const QString& points);
    void showFormat();

    QList<QPointer<RichTextField>> m_fields;
    QPointer<RichTextField> m_target;
    bool m_updating = false;
};

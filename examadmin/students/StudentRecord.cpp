/*
 * Checks and stores a student's row together with an optional photo file. save() leads: it refuses
 * a number in use, loads the photo, then writes the row and a new native place before a single
 * commit. A photo that cannot be used does not stop the save; its message is handed back beside
 * the success.
 */
#include "examadmin/students/StudentRecord.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/IncomingFile.h"
#include "common/util/NewId.h"

#include <QFile>
#include <QFileInfo>

namespace StudentPhoto {

bool isAcceptedName(const QString& path)
{
    // The test looks at the path alone; whether the file really is a picture is decided by load(),
    // which decodes it. ".jpeg" needs its own entry because it does not contain ".jpg".
    static const QStringList endings{QStringLiteral(".gif"), QStringLiteral(".bmp"),
                                     QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                     QStringLiteral(".ico"), QStringLiteral(".cur"),
                                     QStringLiteral(".wmf"), QStringLiteral(".emf")};
    const QString lower = path.toLower();
    for (const QString& ending : endings)
        if (lower.contains(ending))
            return true;
    return false;
}

QString typeOf(const QString& path)
{
    // Cutting the folders off first keeps a dot in a folder name from counting. For "d.1/a.b.jpg"
    // the name is "a.b.jpg" and the result "b.jpg", in the case it was written.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QImage read(const QByteArray& bytes)
{
    QImage image;
    // No format is named, so Qt tells it from the content rather than from the file's ending.
    // Bytes it cannot decode leave the image null.
    if (!bytes.isEmpty())
        image.loadFromData(bytes);
    return image;
}

// The checks run from cheap to costly and the first failure sets the message. Bytes are filled
// only when all pass, so exactly one of the two members is set. The decoded image serves as a test
// and is dropped; the file's original bytes are kept.
Loaded load(const QString& path)
{
    Loaded loaded;
    if (!QFile::exists(path)) {
        loaded.problem = QStringLiteral("照片文件 %1 已不存在。").arg(path);
        return loaded;
    }
    IncomingFile::Contents file = IncomingFile::read(path, IncomingFile::Kind::Picture);
    if (!file.problem.isEmpty())
        loaded.problem = file.problem;
    else if (file.bytes.isEmpty())
        loaded.problem = QStringLiteral("照片文件 %1 是空文件。").arg(path);
    else if (read(file.bytes).isNull())
        loaded.problem = QStringLiteral("文件 %1 不是可以显示的图片。").arg(path);
    else
        loaded.bytes = std::move(file.bytes);
    return loaded;
}

QString problemWith(const QString& path)
{
    return load(path).problem;
}

} // namespace StudentPhoto

namespace StudentRecord {

bool numberTaken(const QString& id, const QString& exceptId)
{
    // A student keeping the same number would otherwise be found as its own duplicate.
    if (id == exceptId)
        return false;
    return Db::scalar(QStringLiteral("select count(*) from student where id = ?"), {id}).toInt() >
           0;
}

void addNativePlace(const QString& typed)
{
    const QString name = typed.trimmed();
    const QVariant found =
        Db::scalar(QStringLiteral("select count(*) from jiguan where jiguanmingcheng = ?"), {name});
    if (found.toInt() > 0)
        return;
    Db::exec(QStringLiteral("insert into jiguan (id, jiguanmingcheng) values (?, ?)"),
             {NewId(), name});
}

SaveResult save(Recordset& students, bool asNew, const QVariantHash& values,
                const QString& photoFile)
{
    SaveResult result;
    const QString id = values.value(QStringLiteral("id")).toString();
    // The number the row had when read, or empty for a new row. Changing 101 to 102 asks whether
    // 102 is stored; leaving 101 as it is asks nothing.
    const QString readId = asNew || students.RecordCount() == 0
                               ? QString()
                               : students.Fields(QStringLiteral("id")).toString();
    if (numberTaken(id, readId)) {
        result.message =
            QStringLiteral("学号 %1 已经有学生使用，这个学生没有保存。请改用另一个学号。").arg(id);
        return result;
    }

    QByteArray photo;
    QString photoProblem;
    // Read before the transaction begins, so that a slow file does not hold it open. A problem is
    // only remembered here.
    if (!photoFile.isEmpty()) {
        StudentPhoto::Loaded loaded = StudentPhoto::load(photoFile);
        photoProblem = loaded.problem;
        photo = std::move(loaded.bytes);
    }

    try {
        Db::Transaction transaction(students.connection());
        if (asNew)
            students.AddNew();
        for (auto it = values.begin(); it != values.end(); ++it)
            students.setField(it.key(), it.value());
        // Type and bytes are set as a pair. Without a usable photo an existing row keeps both,
        // while a new row gets an empty type.
        if (!photo.isEmpty()) {
            students.setField(QStringLiteral("picturename"), StudentPhoto::typeOf(photoFile));
            students.setField(QStringLiteral("picture"), photo);
        } else if (asNew) {
            students.setField(QStringLiteral("picturename"), QString());
        }
        students.Update();
        // Comes before commit(), so a DbError here makes the whole save fail.
        addNativePlace(values.value(QStringLiteral("jiguan")).toString());
        transaction.commit();
    } catch (DbError& error) {
        // The rollback put the set back as it was before the save.
        error.setRecord(QStringLiteral("学号 ") + id);
        result.message = error.message(QStringLiteral("这个学生没有保存"));
        return result;
    }
    // Set even when the photo failed, so callers must test saved and not whether the message is
    // empty.
    result.saved = true;
    if (!photoProblem.isEmpty())
        result.message = photoProblem + QStringLiteral("学生资料已保存，照片没有改变。");
    return result;
}

} // namespace StudentRecord

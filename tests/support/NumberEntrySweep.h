#pragma once

#include "components/dataforms/DBControls.h"
#include "platform/tables/Field.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Every number edit of a form given what a person may mistype, each followed by Accept: letters
// and a decimal comma must be refused with a message that names the edit by its label; a
// negative, 0 and 1e308 may be taken or refused, but nothing may throw, no internal error may
// show and no message may name a column.
class TNumberEntrySweep {
public:
  using TAccept = std::function<void()>;
  // The texts refused whatever the field; the others depend on what the field takes.
  static inline const QStringList Unreadable{QStringLiteral("abc"), QStringLiteral("4,5")};
  static inline const QStringList Extremes{QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("1e308")};

  TNumberEntrySweep(TRecordedMessageBoxes &boxes, QString formName) : FBoxes(boxes), FForm(std::move(formName)) {}

  // The number edits a person can type into: shown on their page, enabled, not read-only.
  static std::vector<TDBEdit *> NumberEdits(QWidget &form) {
    std::vector<TDBEdit *> edits;
    for (TDBEdit *edit : form.findChildren<TDBEdit *>()) {
      const TField *field = edit->DataLink().Field();
      if (!field || edit->isReadOnly() || !edit->isEnabled() || !ShownOnItsPage(*edit, form))
        continue;
      switch (field->DataType()) {
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger:
      case TFieldType::ftFloat:
      case TFieldType::ftCurrency:
        edits.push_back(edit);
        break;
      default:
        break;
      }
    }
    return edits;
  }

  // Sweeps every number edit of the form; edits counts the edits swept.
  void Sweep(QWidget &form, const TAccept &accept, int &edits) {
    for (TDBEdit *edit : NumberEdits(form)) {
      ++edits;
      const QString original = edit->text();
      const std::string where = (FForm + " " + edit->objectName() + " (" + edit->DataField() + ")").toStdString();
      // The plain word is the last resort of an edit that no label names.
      EXPECT_NE(edit->Caption(), QStringLiteral("value")) << where << ": the edit has no label";
      for (const QString &text : Unreadable + Extremes) {
        SCOPED_TRACE(where + " given " + text.toStdString());
        TypeInto(*edit, text);
        const bool taken = edit->text() == text;
        FBoxes.Clear();
        EXPECT_NO_THROW(accept());
        const std::vector<QString> texts = FBoxes.Texts();
        for (const QString &box : texts) {
          EXPECT_FALSE(box.startsWith(QStringLiteral("Please advise"))) << box.toStdString();
          EXPECT_FALSE(box.contains(ColumnName())) << box.toStdString();
        }
        if (taken && Unreadable.contains(text)) {
          const bool named = std::any_of(texts.begin(), texts.end(),
                                         [&](const QString &box) { return box.contains(edit->Caption()); });
          EXPECT_TRUE(named) << "not refused by its label \"" << edit->Caption().toStdString() << "\": "
                             << (texts.empty() ? std::string("no message") : texts.front().toStdString());
        }
        if (!form.isVisible())
          return;
        TypeInto(*edit, original);
      }
    }
  }

private:
  static bool ShownOnItsPage(QWidget &control, QWidget &form) {
    QWidget *page = &control;
    while (page != &form && page->parentWidget() && !qobject_cast<QStackedWidget *>(page->parentWidget()))
      page = page->parentWidget();
    return control.isVisibleTo(page);
  }
  static void TypeInto(QLineEdit &edit, const QString &text) {
    edit.setFocus();
    edit.selectAll();
    if (text.isEmpty())
      QTest::keyClick(&edit, Qt::Key_Delete);
    else
      QTest::keyClicks(&edit, text);
  }
  static const QRegularExpression &ColumnName() {
    static const QRegularExpression column(QStringLiteral("\\b(REALVAL|INTVAL|TEXTVAL|KEY\\dCODE)\\d*\\b"));
    return column;
  }

  TRecordedMessageBoxes &FBoxes;
  QString FForm;
};

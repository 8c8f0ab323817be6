#include "blox/BloxStart.h"
#include "blox/MainForm.h"
#include "blox/UserOptions.h"
#include "foundation/KavroApplication.h"
#include "foundation/KavroFolders.h"
#include "foundation/ProgramSettings.h"
#include "office/foundation/FileVersions.h"
#include "platform/base/Exception.h"
#include "platform/base/Folders.h"
#include "platform/base/StartupPolicy.h"

#include <QTextStream>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

QEL_VERSION_BLOCK("1.0.0.0", "Copyright (C) Qel Technology Ltd")

// The program counts the memory blocks it holds and their bytes for the memory read-out.
namespace {
std::atomic<qint64> HeldBlocks{0};
std::atomic<qint64> HeldBytes{0};

void *Hold(std::size_t ASize) {
  void *block = std::malloc(ASize ? ASize : 1);
  if (!block)
    throw std::bad_alloc();
  HeldBlocks.fetch_add(1, std::memory_order_relaxed);
  HeldBytes.fetch_add(qint64(malloc_usable_size(block)), std::memory_order_relaxed);
  return block;
}

void Release(void *ABlock) noexcept {
  if (!ABlock)
    return;
  HeldBlocks.fetch_sub(1, std::memory_order_relaxed);
  HeldBytes.fetch_sub(qint64(malloc_usable_size(ABlock)), std::memory_order_relaxed);
  std::free(ABlock);
}
} // namespace

void *operator new(std::size_t ASize) { return Hold(ASize); }
void *operator new[](std::size_t ASize) { return Hold(ASize); }
void operator delete(void *ABlock) noexcept { Release(ABlock); }
void operator delete[](void *ABlock) noexcept { Release(ABlock); }
void operator delete(void *ABlock, std::size_t) noexcept { Release(ABlock); }
void operator delete[](void *ABlock, std::size_t) noexcept { Release(ABlock); }

// Blox, the block-model editor: started by Kavro with "UseSocket" and an editing code to edit
// one model over the model exchange, or by hand with "BloxStandAlone" and a code to open and
// save model files itself.
int main(int argc, char **argv) {
  ApplyStartupPolicy();
  Folders::SetNames(KavroFolderNames());
  TKavroApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Blox"));
  try {
    LoadRegistryOptions();
  } catch (const std::exception &e) {
    QTextStream(stderr) << "Blox: " << MessageOf(e) << "\n";
  }
  TBloxStart start;
  if (!BloxStartUp(start, true))
    return 1;
  TfrmMainForm::MemoryProbe() = [] {
    return TfrmMainForm::TMemoryUse{HeldBlocks.load(std::memory_order_relaxed), HeldBytes.load(std::memory_order_relaxed)};
  };
  TfrmMainForm window(app.arguments().mid(1));
  if (!window.Valid())
    return 1;
  window.show();
  return app.exec();
}

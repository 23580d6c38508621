// The table's side of a swap (file_swap.h): its held files synced before they are
// fingerprinted, the new files put in place while the old ones stay held, and what the operator
// is shown of a swap that just ended or that an interrupted run left pending.
#include <memory>

#include "kit/error.h"
#include "platform/file.h"
#include "tables/table/generation.h"
#include "tables/table/table_internal.h"

namespace importador {

// The table's files as held, synced before they are fingerprinted: another program may have
// written them without syncing just before we took them, and a journal or record that holds
// the fingerprint of writes a power cut then takes back would find the table "changed by
// another program" where it is only older, and drop a decided swap halfway.
void SyncHeld(File* dbf, MemoFile* memo, File* cdx) {
  dbf->Sync();
  if (memo) memo->file().Sync();
  if (cdx) cdx->Sync();
}

std::string PendingSwapNote(const std::string& dbf_path) {
  const std::string full = AbsolutePath(dbf_path);
  SwapRecovery pending = InspectSwap(JournalOf(dbf_path), full);
  std::string undone;
  if (pending.kind == SwapRecovery::kNothing || !PendingSwapIsUndo(dbf_path, &undone))
    return pending.note;
  if (pending.kind == SwapRecovery::kCompleted)
    return "O desfazer da importação de " + undone + " em " + full +
           " foi interrompido durante a troca dos arquivos; a próxima abertura da tabela para "
           "importar ou desfazer o conclui (--desfazer o conclui sem desfazer mais nada). Até "
           "lá, os arquivos da tabela não são todos da mesma geração.";
  return "O desfazer da importação de " + undone + " em " + full +
         " foi interrompido, e outro programa alterou a tabela depois: a próxima abertura da "
         "tabela para importar ou desfazer o descarta, mantendo o que o outro programa gravou. " +
         pending.note;
}

std::string SwapNote(const std::string& full, const SwapResult& result) {
  std::string note;
  if (!result.record_kept) {
    note = "Os arquivos de " + full + " foram todos substituídos, mas o registro para desfazer (" +
           full +
           ".desfazer) não pôde ser gravado: esta troca não poderá ser desfeita com "
           "--desfazer.";
  } else if (!result.generation_kept) {
    note = "Os arquivos de " + full +
           " foram todos substituídos, mas o conteúdo que a tabela tinha antes não pôde ser "
           "guardado ao lado dela (.anterior): esta troca não poderá ser desfeita com "
           "--desfazer.";
  }
  if (!result.leftovers.empty()) {
    if (!note.empty()) note += " ";
    note += "Não foi possível apagar:";
    for (const std::string& path : result.leftovers) note += " " + path;
    note +=
        "; a tabela está completa, e a próxima importação ou desfazer desta tabela apaga "
        "esses arquivos (ou apague-os à mão).";
  }
  return note;
}

void Table::SwapHoldingLocks(const std::string& journal, const std::vector<SwapPair>& pairs) {
  // The old files stay open, and locked, until the swap is decided; elsewhere than on Windows
  // until the new ones are in place, so that no other program takes the table halfway through.
  std::unique_ptr<Impl> old = std::move(impl_);
  const std::string full = AbsolutePath(old->path);
  commit_note_.clear();
  try {
    SwapResult result = CommitSwap(journal, pairs, [&] {
      if (!CanRenameOverOpenFile()) old.reset();
    });
    commit_note_ = SwapNote(full, result);
  } catch (const SwapError& e) {
    if (!e.table_changed())
      throw TableError(std::string(e.what()) + "; a tabela " + full + " não foi alterada");
    if (e.unconfirmed())
      throw TableError(std::string(e.what()) + "; a tabela " + full +
                       " já tem o conteúdo novo, mas não foi possível confirmar a gravação da "
                       "sua pasta no disco: se faltar energia antes disso, parte dos arquivos "
                       "antigos pode voltar. A próxima importação desta tabela confere os "
                       "arquivos e completa a troca; até lá, não use a tabela com outros "
                       "programas");
    throw TableError(std::string(e.what()) + "; a tabela " + full +
                     " foi substituída só em parte: o Importador põe o novo conteúdo inteiro no "
                     "lugar na próxima vez que abrir a tabela para uma importação; até lá não use "
                     "a tabela em outros programas");
  }
}

}  // namespace importador

/*
 * Defines the Portuguese reasons an operator reads when a table cannot be opened, returned by
 * OpenFailureReason for the matching status codes.
 */
#include "platform/file_texts.h"

namespace importador {

const char kFileInUseReason[] =
    "está em uso por outro programa; feche esse programa e tente de novo";
const char kNotRegularFileReason[] = "não é um arquivo comum (é uma pasta ou um dispositivo)";
const char kFileNotFoundReason[] = "o arquivo não existe";
// Points the operator to the read-only option in the file's properties, which they can clear
// themselves.
const char kReadOnlyFileReason[] =
    "o arquivo está marcado como somente leitura; desmarque essa opção nas propriedades do "
    "arquivo";
const char kNoAccessReason[] =
    "sem permissão para abri-lo; peça acesso a quem cuida da rede ou do computador";

}  // namespace importador

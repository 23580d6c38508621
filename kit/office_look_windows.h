// The office look of the maker's windows: panels in a soft light-blue gradient.
#ifndef IMPORTADOR_KIT_OFFICE_LOOK_WINDOWS_H_
#define IMPORTADOR_KIT_OFFICE_LOOK_WINDOWS_H_

#include <windows.h>

namespace importador {

// Light blue at the top deepening a little towards the bottom, a darker line along the top.
void PaintOfficeGradient(HDC dc, const RECT& r);

}  // namespace importador

#endif  // IMPORTADOR_KIT_OFFICE_LOOK_WINDOWS_H_

; The installer of one Windows demo quibbit. Built by demo-site-windows with
;   makensis -DEXE_NAME=<file name> -DQUIBBIT=<built quibbit> -DTITLE=<title>
;            -DOUTFILE=<installer> Installer.nsi
; Run as Zendrel runs it,
;   <installer> /VERYSILENT /NOCANCEL "/DIR=<folder>" /NOICONS /MERGETASKS=!desktopicon
; it installs the quibbit into <folder> without asking and writes the
; uninstaller there as unins000.exe. Other switches are accepted and ignored.

Unicode true
!include FileFunc.nsh
!include LogicLib.nsh

!ifndef EXE_NAME | QUIBBIT | OUTFILE
  !error "define EXE_NAME, QUIBBIT and OUTFILE"
!endif
!ifndef TITLE
  !define TITLE "${EXE_NAME}"
!endif
!define UNINSTALLER "unins000.exe"

Name "${TITLE}"
OutFile "${OUTFILE}"
; Everything goes under the folder the user picks: no administrator needed.
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Quibbits\${TITLE}"
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page directory
Page instfiles
; Zendrel starts the uninstaller without arguments and only watches for it
; to go, as the native demo's uninstaller does: it asks nothing.
SilentUnInstall silent

; `result` = 1 when the command line holds `switch` as a word of its own
; (any case), else 0.
!macro HasSwitch switch result
  Push "${switch}"
  Call HasSwitch
  Pop ${result}
!macroend

; The value of /DIR= from the command line, or "" when there is none. The
; value may be quoted on its own (/DIR="C:\a b") or together with the switch
; ("/DIR=C:\a b"), as Windows programs quote an argument that holds spaces.
Function DirSwitch
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  ${GetParameters} $1
  StrLen $2 $1
  StrCpy $3 0
  StrCpy $0 ""
  ${Do}
    ${If} $3 >= $2
      Goto done
    ${EndIf}
    StrCpy $4 $1 5 $3
    ${If} $4 == "/DIR="    ; StrCmp ignores case
      ${Break}
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  ; The value ends at a quote when a quote opened the switch or the value,
  ; else at the next blank.
  StrCpy $5 " "
  ${If} $3 > 0
    IntOp $4 $3 - 1
    StrCpy $4 $1 1 $4
    ${If} $4 == '"'
      StrCpy $5 '"'
    ${EndIf}
  ${EndIf}
  IntOp $3 $3 + 5
  StrCpy $4 $1 1 $3
  ${If} $4 == '"'
    StrCpy $5 '"'
    IntOp $3 $3 + 1
  ${EndIf}
  StrCpy $4 $3
  ${Do}
    ${If} $4 >= $2
      ${Break}
    ${EndIf}
    StrCpy $0 $1 1 $4
    ${If} $0 == $5
      ${Break}
    ${EndIf}
    IntOp $4 $4 + 1
  ${Loop}
  IntOp $4 $4 - $3
  StrCpy $0 $1 $4 $3
done:
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

; Pops a switch such as "/VERYSILENT" and pushes 1 when the command line
; holds it as a word of its own, else 0.
Function HasSwitch
  Exch $1          ; the switch
  Push $2
  Push $3
  Push $4
  ${GetParameters} $2
  StrCpy $2 " $2 "
  StrLen $3 $1
  StrCpy $4 0
  ${Do}
    StrCpy $0 $2 "" $4
    ${If} $0 == ""
      StrCpy $0 0
      ${Break}
    ${EndIf}
    StrCpy $0 $2 1 $4
    ${If} $0 == " "
      IntOp $0 $4 + 1
      StrCpy $0 $2 $3 $0
      ${If} $0 == $1
        IntOp $0 $4 + 1
        IntOp $0 $0 + $3
        StrCpy $0 $2 1 $0
        ${If} $0 == " "
          StrCpy $0 1
          ${Break}
        ${EndIf}
      ${EndIf}
    ${EndIf}
    IntOp $4 $4 + 1
  ${Loop}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Push $0
FunctionEnd

Function .onInit
  Push $0
  Push $1
  !insertmacro HasSwitch "/VERYSILENT" $1
  ${If} $1 == 0
    !insertmacro HasSwitch "/SILENT" $1
  ${EndIf}
  ${If} $1 == 1
    SetSilent silent
  ${EndIf}
  Call DirSwitch
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

Section "Quibbit"
  SetOutPath "$INSTDIR"
  ; The uninstaller first: once the quibbit is there the install counts as done.
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  File "/oname=${EXE_NAME}" "${QUIBBIT}"
SectionEnd

; The uninstaller has already been copied to a temporary folder and started
; from there (the first process ended at once); $INSTDIR is its folder.
Section "Uninstall"
  Delete "$INSTDIR\${EXE_NAME}"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when nothing else is left in it.
  RMDir "$INSTDIR"
SectionEnd

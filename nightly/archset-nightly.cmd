@ECHO OFF
REM archset-nightly.cmd: a backup for the Task Scheduler. Runs `archset /B`
REM in the current folder (the board's main directory, which holds
REM ARCHSET.EXE and RGARCH.CFG), then judges it, and exits 0 only when the
REM six archivers' steps of this run all ended well and the backup drive
REM holds the six archives, each tested whole with PKUNZIP -T, and the
REM copies of ARCHSET.EXE and RGARCH.CFG. Otherwise it names each thing that
REM failed or is missing, on standard error, and exits 1 (2 when it is
REM given arguments, or no work folder can be made). archset's own output
REM goes to standard output as ever.
REM
REM   archset-nightly
REM
REM ARCHSET_LOG (or DOSCMD_LOG) names the status log to append to (default:
REM a scratch file, removed at the end). Each run marks its lines with a run
REM identity of its own (ARCHSET_RUN), and only those count, however many
REM runs share the log. Nothing waits for a key: archset and its commands
REM read no console.
SETLOCAL ENABLEEXTENSIONS DISABLEDELAYEDEXPANSION
SET "ME=archset-nightly"
SET "ARCHIVERS=6"
IF NOT "%~1"=="" (
  >&2 ECHO usage: %ME% ^(from the board's main directory, no arguments^)
  EXIT /B 2
)
REM Without its configuration the backup can do nothing: a failed night.
IF NOT EXIST RGARCH.CFG (
  >&2 ECHO %ME%: no RGARCH.CFG in this folder
  EXIT /B 1
)

REM The run's identity, held by a folder of its name for as long as the run
REM lasts: two runs at the same time never share one.
SET "TRIES=0"
:IDENTITY
SET /A TRIES+=1
IF %TRIES% GTR 50 (
  >&2 ECHO %ME%: no work folder can be made in "%TEMP%"
  EXIT /B 2
)
SET "ARCHSET_RUN=nightly-%RANDOM%%RANDOM%-%RANDOM%%RANDOM%"
SET "WORK=%TEMP%\archset-%ARCHSET_RUN%"
REM MD fails on a folder that is there; on success it may leave the
REM ERRORLEVEL as it was, so that is cleared first.
CALL :CLEAR
MD "%WORK%" 2>NUL
IF ERRORLEVEL 1 GOTO IDENTITY

IF "%ARCHSET_LOG%"=="" SET "ARCHSET_LOG=%DOSCMD_LOG%"
IF "%ARCHSET_LOG%"=="" SET "ARCHSET_LOG=%WORK%\archset.log"

REM The backup drive: the last of the seven records.
SET "DRIVE="
FOR /F "usebackq skip=6 delims=" %%L IN ("RGARCH.CFG") DO (
  SET "DRIVE=%%~L"
  GOTO DRIVEREAD
)
:DRIVEREAD
REM The record is a bare letter, as archset writes it; anything else is
REM no drive, and stays data.
SET "LETTER="
SETLOCAL ENABLEDELAYEDEXPANSION
FOR %%D IN (A B C D E F G H I J K L M N O P Q R S T U V W X Y Z) DO (
  IF /I "!DRIVE!"=="%%D" SET "LETTER=%%D"
)
ENDLOCAL & SET "DRIVE=%LETTER%"

REM No blank after the option: cmd.exe would pass it on, and archset
REM would show its help.
archset /B<NUL
SET "ENDED=%ERRORLEVEL%"

SET "BAD=0"
SET "RAN=0"
IF EXIST "%ARCHSET_LOG%" FIND "Z [%ARCHSET_RUN%] " <"%ARCHSET_LOG%" >"%WORK%\run.log"
IF EXIST "%WORK%\run.log" FOR /F "usebackq tokens=1,2,3,*" %%A IN ("%WORK%\run.log") DO (
  SET /A RAN+=1
  IF NOT "%%C"=="0" (
    >&2 ECHO %ME%: failed ^(status %%C^): %%D
    SET /A BAD+=1
  )
)
IF NOT "%ENDED%"=="0" (
  >&2 ECHO %ME%: archset ended with status %ENDED%
  SET /A BAD+=1
)
IF NOT "%RAN%"=="%ARCHIVERS%" (
  >&2 ECHO %ME%: the backup ran %RAN% of its %ARCHIVERS% archivers
  SET /A BAD+=1
)

REM The medium itself: what a restore will need.
IF NOT DEFINED DRIVE (
  >&2 ECHO %ME%: RGARCH.CFG names no backup drive letter
  SET /A BAD+=1
  GOTO JUDGED
)
FOR %%Z IN (BBSMSG BBSMAIN BBSDATA BBSMISC BBSMENUS BBSPROT) DO CALL :TEST "%DRIVE%:\%%Z.ZIP"
CALL :SAME ARCHSET.EXE
CALL :SAME RGARCH.CFG
:JUDGED

RD /S /Q "%WORK%" 2>NUL
IF %BAD% GTR 0 EXIT /B 1
EXIT /B 0

REM :TEST archive - the archive is there and PKUNZIP -T finds it whole.
:TEST
IF NOT EXIST "%~1" (
  >&2 ECHO %ME%: missing on the backup drive: %~1
  SET /A BAD+=1
  GOTO :EOF
)
PKUNZIP.EXE -T "%~1"<NUL >NUL 2>&1
IF ERRORLEVEL 1 (
  >&2 ECHO %ME%: fails PKUNZIP -T ^(status %ERRORLEVEL%^): %~1
  SET /A BAD+=1
)
GOTO :EOF

REM :SAME file - the backup drive holds a copy of the file, the same bytes.
:SAME
IF NOT EXIST "%DRIVE%:%~1" (
  >&2 ECHO %ME%: missing on the backup drive: %DRIVE%:%~1
  SET /A BAD+=1
  GOTO :EOF
)
FOR %%F IN ("%~1") DO SET "SIZE=%%~zF"
FOR %%F IN ("%DRIVE%:%~1") DO SET "COPIED=%%~zF"
IF NOT "%SIZE%"=="%COPIED%" GOTO DIFFERS
FC /B "%~1" "%DRIVE%:%~1" >NUL 2>&1
IF ERRORLEVEL 1 GOTO DIFFERS
GOTO :EOF
:DIFFERS
>&2 ECHO %ME%: not the same on the backup drive: %DRIVE%:%~1
SET /A BAD+=1
GOTO :EOF

REM :CLEAR - ERRORLEVEL 0.
:CLEAR
EXIT /B 0

#include "media/recording_readers.h"

#include "media/csw_file.h"
#include "media/tape_audio.h"

const RecordingReadersOps DesktopRecordingReaders = {ReadAudioTape, ReadCsw};

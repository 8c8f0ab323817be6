#pragma once
// The facade of the harmonic injection engine's records: the study's settings, transformers
// and sources packed into the records the engine takes, and the result records' harmonic
// blocks packed as the result rows keep them.

#include "engines/humbrel/HumbrelRecords.h"
#include "studies/model/StudySettings.h"

#include <QByteArray>

struct TInjSourceRec;

// The settings' part of the set-up record: the texts and the calculation mode come from the
// study itself; the study type is the injection study's.
void PackInjectionSettings(const TInjectionSettings &settings, TInjectionSetupRec &setup);

TTxHarmonicRec PackTransformerFactorK(const TStudyTransformerFactorK &transformer);

// A source as the engine loads it. The spectrum is the source's own: the record points into
// it, so the source outlives the record.
TInjectionLoadRec PackInjectionSource(const TInjSourceRec &source);

// The harmonic blocks of a result as a row's EXTRADATA keeps them, little-endian, without gaps:
// h pairs (8 bytes each); a branch's pair of end 1 then of end 2 per harmonic (16 bytes); a
// busbar's h blocks of 16 bytes. Raises Exception when a block the row needs is nil.
QByteArray PackPairs(const TInjectionPair *pairs, int h);
QByteArray PackBranchPairs(const TInjectionPair *end1, const TInjectionPair *end2, int h);
QByteArray PackBusbarItems(const TInjectionBusbarItem *items, int h);

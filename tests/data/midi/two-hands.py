#!/usr/bin/python3
"""Writes two-hands.mid: eight measures of 4/4 for piano as a format-1 file
whose right and left hand are two unnamed tracks on the first channel, after a
tempo track; every note is released one tick early, as notation programs write."""
import mido

TPQ = 480
# (MIDI keys, quarters) per measure; a tuple of keys is a chord.
RIGHT = [[(67, 2), (71, 1), (74, 1)], [(72, 2), (69, 2)], [(71, 1), (69, 1), (67, 2)], [(74, 4)],
         [(76, 1), (74, 1), (72, 2)], [(71, 2), (69, 2)], [(67, 1), (69, 1), (71, 1), (69, 1)], [(67, 4)]]
LEFT = [[((43, 50), 2), ((43, 50), 2)], [((48, 52), 2), ((50, 54), 2)], [((43, 50), 4)],
        [((50, 57), 2), ((50, 54), 2)], [((48, 55), 2), ((45, 52), 2)], [((50, 55), 2), ((50, 54), 2)],
        [((52, 55), 2), ((50, 54), 2)], [((43, 50), 4)]]


def track(measures):
    t = mido.MidiTrack()
    t.append(mido.MetaMessage('key_signature', key='G', time=0))
    events = []
    at = 0
    for measure in measures:
        for keys, quarters in measure:
            keys = keys if isinstance(keys, tuple) else (keys,)
            for k in keys:
                events.append((at, 1, k))
                events.append((at + quarters * TPQ - 1, 0, k))
            at += quarters * TPQ
    now = 0
    for time, on, key in sorted(events):
        t.append(mido.Message('note_on', channel=0, note=key, velocity=80 if on else 0, time=time - now))
        now = time
    t.append(mido.MetaMessage('end_of_track', time=1))
    return t


f = mido.MidiFile(type=1, ticks_per_beat=TPQ)
tempo = mido.MidiTrack()
tempo.append(mido.MetaMessage('time_signature', numerator=4, denominator=4, time=0))
tempo.append(mido.MetaMessage('set_tempo', tempo=600000, time=0))
tempo.append(mido.MetaMessage('end_of_track', time=1))
f.tracks += [tempo, track(RIGHT), track(LEFT)]
f.save('two-hands.mid')

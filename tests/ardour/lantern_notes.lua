ardour {
	["type"]    = "dsp",
	name        = "Lantern Test Notes",
	category    = "Utility",
	license     = "MIT",
	author      = "Lantern",
	description = [[Plays a fixed four-note phrase on a loop, so that a track with an instrument sounds without a MIDI region.]]
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 }, }
end

-- Each note lasts an eighth of a second and is followed by a rest as long.
local phrase = { 48, 55, 60, 67 }
local step = 1
local wait = 0
local note_on = false
local index = 1

function dsp_init (rate)
	step = math.floor (rate / 8)
end

function dsp_run (_, _, n_samples)
	local m = 1
	local offset = 0
	while wait < n_samples - offset do
		offset = offset + wait
		if note_on then
			midiout[m] = { time = offset + 1, data = { 0x80, phrase[index], 0 } }
			index = index % #phrase + 1
		else
			midiout[m] = { time = offset + 1, data = { 0x90, phrase[index], 100 } }
		end
		m = m + 1
		note_on = not note_on
		wait = step
	end
	wait = wait - (n_samples - offset)
end

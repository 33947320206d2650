-- Headless program changes: two Lantern instances on two MIDI tracks play while the transport
-- rolls, and factory programs are chosen through Ardour's preset interface (for a VST3 plug-in,
-- the program-change parameter). Each choice must return within a second, change the plug-in's
-- parameters and still sound. Run through run.sh (mode "presets").
--
-- ardour7-lua presets.lua <work-dir> [rounds]

local dir    = arg[1] or error ("usage: presets.lua <work-dir> [rounds]")
local rounds = tonumber (arg[2] or "4")
local rate   = 48000
local within = 1000000 -- microseconds a choice may take to return, and to be heard after

local here = debug.getinfo (1, "S").source:match ("^@(.*)/[^/]*$") or "."
local T = dofile (here .. "/common.lua")
local say, check, fatal, parameters = T.say, T.check, T.fatal, T.parameters

fatal (create_session (dir .. "/session", "lantern", rate), "create session")

local instances = { T.add_lantern ("Synth 1", true), T.add_lantern ("Synth 2", true) }
for n, inst in ipairs (instances) do
	say (string.format ("instance %d: %d factory programs", n, inst.n_programs))
end

local function changed (a, b)
	local n = 0
	for k, v in pairs (a) do
		if b[k] ~= v then n = n + 1 end
	end
	return n
end

local function level (inst)
	local meter = inst.track:peak_meter ()
	return math.max (meter:meter_level (0, ARDOUR.MeterType.MeterPeak),
	                 meter:meter_level (1, ARDOUR.MeterType.MeterPeak))
end

T.roll ()

local slowest = 0
for round = 1, rounds do
	for n, inst in ipairs (instances) do
		-- A different program for each instance and round, never the one already loaded; first
		-- two that Ardour's echo of the values once marked as edited.
		local pr = inst.programs[(round * 37 + n * 11) % inst.n_programs]
		if round == 1 then
			for i = 0, inst.n_programs - 1 do
				local p = inst.programs[i]
				if p.label == ({ "acid diode squelch", "dub glacier" })[n] then pr = p end
			end
		end
		local before = parameters (inst)
		say (string.format ("PRESET round %d instance %d: choosing \"%s\"", round, n, pr.label))
		local start = ARDOUR.LuaAPI.monotonic_time ()
		local ok = inst.plugin:load_preset (pr)
		local took = ARDOUR.LuaAPI.monotonic_time () - start
		slowest = math.max (slowest, took)

		-- Heard: the track's meter shows the note generator through the new program.
		local heard = -200
		local waited_us = 0
		inst.track:peak_meter ():reset_max ()
		while waited_us < within do
			ARDOUR.LuaAPI.usleep (50000)
			waited_us = ARDOUR.LuaAPI.monotonic_time () - start
			heard = math.max (heard, level (inst))
			if heard > -60 and waited_us > 300000 then break end
		end
		local moved = changed (before, parameters (inst))
		say (string.format ("PRESET round %d instance %d \"%s\" (%s): returned %s in %.1f ms, %d parameters changed, %.1f dBFS after %.0f ms",
		                      round, n, pr.label, pr.uri, tostring (ok), took / 1000, moved, heard, waited_us / 1000))
		check (ok, "load_preset returned false")
		check (took < within, "program change took " .. took .. " us")
		check (moved > 0, "no parameter changed")
		check (heard > -60, "silent after the program change")
		check (inst.plugin:last_preset ().uri == pr.uri, "Ardour does not show the chosen preset")
	end
end

-- Both instances, each on a program of its own, now take the same one: what Ardour holds for them
-- must be that program's values alike, within a float's rounding, whichever values it held before.
local last = instances[1].programs[(rounds * 53) % instances[1].n_programs]
for _, inst in ipairs (instances) do
	check (inst.plugin:load_preset (last), "load_preset returned false")
end
ARDOUR.LuaAPI.usleep (within)
local first, second = parameters (instances[1]), parameters (instances[2])
local differing = 0
for k, v in pairs (first) do
	if math.abs (v - second[k]) > 1e-6 then
		differing = differing + 1
		say (string.format ("    %s: %s in one instance, %s in the other", instances[1].plugin:parameter_label (k), v, second[k]))
	end
end
say (string.format ("PRESET both instances \"%s\": %d of Ardour's values differ", last.label, differing))
check (differing == 0, "Ardour holds values other than the program's")

say (string.format ("slowest program change: %.1f ms", slowest / 1000))
-- The session keeps each instance's state: run.sh reads from it whether a program chosen here,
-- and set back by Ardour as it reads the values, still counts as unedited.
instances = nil
T.finish ()

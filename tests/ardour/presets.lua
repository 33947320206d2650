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

local failed = false
-- Ardour's print goes through std::cout, which shares C's stdout: flush it, so that a log ends
-- where the process died or hung.
local function say (text)
	print (text)
	io.stdout:flush ()
end

local function check (cond, what)
	if not cond then
		say ("FAIL: " .. what)
		failed = true
	end
	return cond
end
local function fatal (cond, what)
	if not cond then
		-- An error, not os.exit: exit() with the engine still running lets Ardour's engine thread
		-- read what the exit handlers already freed; an error closes the session first.
		error ("FAIL: " .. what, 2)
	end
end

fatal (create_session (dir .. "/session", "lantern", rate), "create session")

local midi_in   = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
local audio_out = ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2)
local instances = {}
for t in Session:new_midi_track (midi_in, audio_out, false, ARDOUR.PluginInfo (), nil, nil, 2, "Synth",
                                 ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):iter () do
	local notes = ARDOUR.LuaAPI.new_luaproc (Session, "Lantern Test Notes")
	fatal (not notes:isnil (), "note generator (is lantern_notes.lua in the scripts folder?)")
	fatal (t:add_processor_by_index (notes, 0, nil, true) == 0, "add note generator")
	local proc = ARDOUR.LuaAPI.new_plugin (Session, "Lantern", ARDOUR.PluginType.VST3, "")
	fatal (not proc:isnil (), "Lantern VST3")
	fatal (t:add_processor_by_index (proc, 1, nil, true) == 0, "add Lantern")
	instances[#instances + 1] = { track = t, proc = proc, plugin = proc:to_plugininsert ():plugin (0) }
end
fatal (#instances == 2, "two tracks")

-- Factory programs, as Ardour lists them: VST3-P:<class id>:<index>. Ardour only takes a program
-- on an instance whose list it has read (its preset menu does that first), so read it on each.
local programs = {}
for n, inst in ipairs (instances) do
	local id = inst.plugin:unique_id ()
	local list = {}
	for i = 0, 1023 do
		local pr = inst.plugin:preset_by_uri (string.format ("VST3-P:%s:%04d", id, i))
		if pr == nil or pr.uri == "" or pr.label == "" then break end
		list[#list + 1] = pr
	end
	say (string.format ("instance %d: %d factory programs", n, #list))
	fatal (#list > 2, "factory programs")
	inst.programs = list
end

local function parameters (inst)
	local values = {}
	local plugin = inst.plugin
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_input (i) and plugin:parameter_is_control (i) then
			local ok = false
			local v = ARDOUR.LuaAPI.get_processor_param (inst.proc, i, ok)
			values[i] = v
		end
	end
	return values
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

Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
local waited = 0
while not Session:transport_rolling () and waited < 50 do
	ARDOUR.LuaAPI.usleep (100000)
	waited = waited + 1
end
fatal (Session:transport_rolling (), "transport rolls")
ARDOUR.LuaAPI.usleep (500000)

local slowest = 0
for round = 1, rounds do
	for n, inst in ipairs (instances) do
		-- A different program for each instance and round, never the one already loaded; first
		-- two that Ardour's echo of the values once marked as edited.
		local pr = inst.programs[1 + (round * 37 + n * 11) % #inst.programs]
		if round == 1 then
			for _, p in ipairs (inst.programs) do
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
local last = instances[1].programs[1 + (rounds * 53) % #instances[1].programs]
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

Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
say (string.format ("slowest program change: %.1f ms", slowest / 1000))
-- The session keeps each instance's state: run.sh reads from it whether a program chosen here,
-- and set back by Ardour as it reads the values, still counts as unedited.
ARDOUR.LuaAPI.usleep (500000)
check (Session:save_state ("", false, false, false, false, false) == 0, "save the session")
instances = nil
collectgarbage ()
if failed then error ("FAIL: see above", 0) end
say ("DONE")

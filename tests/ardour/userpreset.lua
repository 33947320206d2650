-- Headless user presets as Ardour's preset box makes them ("+" saves the plug-in's state as a
-- VST3 preset file, choosing it loads that state back), with no plug-in editor open. Run through
-- run.sh (mode "userpreset").
--
-- ardour7-lua userpreset.lua <work-dir> pair <A> <B>
--   In a saved session the instance on track "Test" takes program A and, after a second of audio,
--   is saved as a user preset; it takes program B, and after a second the user preset is chosen.
--   Every control is read at once, the way Ardour's generic view reads them when a preset loads,
--   and again a second later: each must hold A's value (that of a fresh instance on track
--   "Reference" that took A). The session is saved; run.sh compares the saved states.
-- ardour7-lua userpreset.lua <work-dir> reopen <session-folder>
--   Opens the session the pair left, lets the engine run a second and reads every control, then
--   saves it as the snapshot "reopened": run.sh compares it with the state saved before.
-- ardour7-lua userpreset.lua <work-dir> burst <A> <B> <C>
--   As pair, but the user preset of A is chosen after programs C and B four times over with no
--   process cycle between any two choices (as a script or a burst of requests chooses), then read
--   at once and a second later; the session is saved as for a pair.
-- ardour7-lua userpreset.lua <work-dir> choices <count>
--   Two instances each save a user preset of a program of their own; then <count> choices
--   alternate over the two, factory programs and user presets, every control read after each. A
--   user preset must read as saved at once, and each choice must return (a hang shows as run.sh's
--   timeout).

local dir  = arg[1] or error ("usage: userpreset.lua <work-dir> pair <A> <B> | burst <A> <B> <C> | reopen <session-folder> | choices <count>")
local mode = arg[2]
local rate = 48000

local here = debug.getinfo (1, "S").source:match ("^@(.*)/[^/]*$") or "."
local T = dofile (here .. "/common.lua")
local say, check, fatal = T.say, T.check, T.fatal

-- Ardour's preset box saves with Plugin::save_preset, then marks the new preset as the loaded one
-- without loading it; the Lua binding reaches only the loading call, so the mark is left out: the
-- next choice replaces it anyway. Saving makes Ardour list the presets anew, which frees the
-- records it handed out before: presets are kept by URI and looked up when chosen.
local function save_user_preset (inst, name)
	local r = inst.plugin:save_preset (name)
	fatal (r.uri ~= "", "save user preset \"" .. name .. "\"")
	say (string.format ("USER preset \"%s\" saved as %s", name, r.uri))
	return r.uri
end

local function preset (inst, uri)
	local pr = inst.plugin:preset_by_uri (uri)
	fatal (pr ~= nil and pr.uri == uri, "preset " .. uri .. " listed")
	return pr
end

local function choose (inst, uri)
	local pr = preset (inst, uri)
	return T.choose (inst, pr), pr.label, pr.user
end

local compare = T.compare

local snapshot

if mode == "pair" or mode == "burst" then
	local a, b, c = tonumber (arg[3]), tonumber (arg[4]), tonumber (arg[5])
	fatal (create_session (dir .. "/session", "lantern", rate), "create session")
	local test = T.add_lantern ("Test", true)
	local ref = T.add_lantern ("Reference", false)
	fatal (a and b and test.programs[a] and test.programs[b] and (mode == "pair" or test.programs[c]),
	       "programs " .. tostring (arg[3]) .. ", " .. tostring (arg[4]) .. ", " .. tostring (arg[5]))
	T.save ()
	T.roll ()

	local pa, pb = test.programs[a].uri, test.programs[b].uri
	local pc = mode == "burst" and test.programs[c].uri
	-- run.sh finds the preset files by these labels.
	say (string.format ("PROGRAMS %s\t%s", test.programs[a].label, test.programs[b].label))
	choose (ref, pa)
	choose (test, pa)
	T.run_for (rate)
	local want = T.parameters (ref)
	local _, text = compare (test, T.parameters (test), want)
	say ("USER before saving: " .. text)
	local user = save_user_preset (test, string.format ("user %d then %d", a, b))

	choose (test, pb)
	T.run_for (rate)
	local on_b = T.parameters (test)
	local took = 0
	for _ = 1, mode == "burst" and 4 or 1 do
		if pc then
			choose (test, pc)
			choose (test, pb)
		end
		took = choose (test, user)
	end
	local now = T.parameters (test)
	local differing
	differing, text = compare (test, now, want, on_b, "B")
	say (string.format ("USERPRESET %d saved, %d chosen, then the user preset%s: returned in %.1f ms; read at once: %s",
	                    a, b, pc and string.format (" (four times after %d and %d, no process cycle between)", c, b) or "",
	                    took / 1000, text))
	check (differing == 0, "controls read right after loading the user preset hold other values than the saved ones")
	check (test.plugin:last_preset ().uri == user, "Ardour does not show the user preset")

	-- Saved at once, as a user would; run.sh also reads the state saved once the engine ran on.
	T.save ()
	T.run_for (rate)
	differing, text = compare (test, T.parameters (test), want, on_b, "B")
	say ("USERPRESET a second later: " .. text)
	check (differing == 0, "controls a second after loading the user preset hold other values than the saved ones")
	test, ref = nil, nil
	snapshot = "settled"
elseif mode == "reopen" then
	local folder = arg[3] or error ("reopen needs the session folder")
	fatal (load_session (folder, "lantern"), "open the saved session")
	-- The Lua binding finds the instances by their tracks' names.
	local function instance (name)
		local route = Session:route_by_name (name)
		fatal (not route:isnil (), "track " .. name)
		local proc = route:nth_plugin (0)
		if proc:to_plugininsert ():plugin (0):name () ~= "Lantern" then proc = route:nth_plugin (1) end
		local inst = { track = route, proc = proc, plugin = proc:to_plugininsert ():plugin (0) }
		return inst
	end
	local test, ref = instance ("Test"), instance ("Reference")
	T.run_for (rate)
	local differing, text = compare (test, T.parameters (test), T.parameters (ref))
	say ("REOPEN a second after opening, Test against Reference: " .. text)
	check (differing == 0, "controls of the reopened session hold other values than the saved ones")
	say (string.format ("REOPEN Ardour shows \"%s\"", test.plugin:last_preset ().label))
	test, ref = nil, nil
	snapshot = "reopened"
elseif mode == "choices" then
	local count = tonumber (arg[3] or "20")
	fatal (create_session (dir .. "/session", "lantern", rate), "create session")
	local instances = { T.add_lantern ("Synth 1", true), T.add_lantern ("Synth 2", true) }
	T.roll ()
	-- Each instance's list: a user preset of its own among factory programs. Saving one makes
	-- every instance list its presets anew: all URIs are taken first.
	local lists, own = {}, {}
	for n, inst in ipairs (instances) do
		own[n] = inst.programs[({ 40, 72 })[n]].uri
		lists[n] = {}
		for _, k in ipairs ({ 117, 33, 92, 5 }) do
			lists[n][#lists[n] + 1] = { uri = inst.programs[k].uri }
		end
	end
	for n, inst in ipairs (instances) do
		choose (inst, own[n])
		T.run_for (rate / 10)
		local want = T.parameters (inst)
		table.insert (lists[n], 2, { uri = save_user_preset (inst, "user of synth " .. n), want = want })
	end
	local slowest = 0
	for k = 1, count do
		local n = 1 + (k - 1) % 2
		local inst = instances[n]
		local entry = lists[n][1 + math.floor ((k - 1) / 2) % #lists[n]]
		local label = preset (inst, entry.uri).label
		say (string.format ("CHOICE %d: instance %d takes \"%s\"", k, n, label))
		local took = choose (inst, entry.uri)
		local now = T.parameters (inst)
		slowest = math.max (slowest, took)
		local text = ""
		if entry.want then
			local differing
			differing, text = compare (inst, now, entry.want)
			text = "; the user preset read at once: " .. text
			check (differing == 0, "user preset \"" .. label .. "\" read at once holds other values than the saved ones")
		end
		say (string.format ("CHOICE %d: returned in %.1f ms%s", k, took / 1000, text))
		T.run_for (rate / 10)
	end
	say (string.format ("CHOICES %d over two instances, user presets among them, slowest %.1f ms", count, slowest / 1000))
	instances = nil
else
	fatal (false, "unknown mode " .. tostring (mode))
end

T.finish (snapshot)

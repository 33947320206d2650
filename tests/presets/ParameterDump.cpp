#include "processor/ParameterLayout.h"

#include <iostream>

// Prints the parameter layout as JSON, in host order: what tools/presets/check_parameters.py holds
// the preset tools' own copy (tools/presets/parameters.py) against. Skews and display names are left
// out: the generator writes plain values by ID. A new parameter's value is its default, read here
// as set instead of through the normalised default, whose round trip through a skew may round.
int main()
{
    juce::Array<juce::var> entries;

    for (const auto& parameter : createParameterList())
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("id", parameter->getParameterID());

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter.get()))
        {
            juce::Array<juce::var> choices;
            for (const auto& text : choice->choices)
                choices.add (text);

            entry->setProperty ("kind", "choice");
            entry->setProperty ("choices", choices);
            entry->setProperty ("default", choice->getIndex());
        }
        else if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter.get()))
        {
            entry->setProperty ("kind", "bool");
            entry->setProperty ("default", toggle->get() ? 1 : 0);
        }
        else if (auto* number = dynamic_cast<juce::AudioParameterFloat*> (parameter.get()))
        {
            entry->setProperty ("kind", "float");
            entry->setProperty ("start", number->range.start);
            entry->setProperty ("end", number->range.end);
            entry->setProperty ("interval", number->range.interval);
            entry->setProperty ("default", number->get());
        }
        else
        {
            entry->setProperty ("kind", "unknown");
        }

        entries.add (juce::var (entry));
    }

    std::cout << juce::JSON::toString (juce::var (entries)).toStdString() << std::endl;
    return 0;
}

#pragma once

#include <AFileAction.h>

// Removes the database file at the path it is given, with what SQLite keeps beside it.
class DeleteFileAction : public AFileAction
{
public:
    DeleteFileAction();
    ~DeleteFileAction() override;

    // 0 when the file was removed and its side files are gone; -1 when it was not there,
    // or when one of them stays (logged).
    int execute(const QString &absoluteFilePath) override;
    void reset() override {}
};
